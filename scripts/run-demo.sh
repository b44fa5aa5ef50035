#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo host database (once) in the user's data folder,
# shows a summary of it through the SQL console and opens the production-lot screen on it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
# A plant works in Portuguese (Brazil): numbers, dates and Qt's own dialogs follow this locale, which
# install-deps.sh generates where it is missing.
export LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8 LANGUAGE=pt_BR:pt
build="${BUILD_DIR:-$here/build}"
data="${XDG_DATA_HOME:-$HOME/.local/share}/tavro"
db="${TAVRO_DB:-$data/demo.db}"
mkdir -p "$(dirname "$db")" "$data"
if [ ! -f "$db" ]; then
    "$build/apps/sql/tavro-sql" --db "$db" --create
fi
user="$(sed -n 's/^user=//p' "$db.credentials")"
echo "Demo host database: $db (user $user)"
"$build/apps/sql/tavro-sql" --db "$db" --user "$user" <<'SQL'
select e.codigo_empresa || ' - ' || e.razao_social "Empresa", count(l.id_lote_separacao) "Lotes de hoje",
       sum(decode(l.situacao, 'A', 1, 0)) "Abertos", sum(decode(l.situacao, 'F', 1, 0)) "Fechados",
       sum(decode(l.situacao, 'I', 1, 0)) "Inconsistentes"
  from tavro_fis.empresa e, tavro_pcp.lote_separacao l
 where l.codigo_empresa(+) = e.codigo_empresa
   and l.data_lote(+) = to_date(to_char(sysdate, 'DD/MM/YYYY'), 'DD/MM/YYYY')
 group by e.codigo_empresa, e.razao_social
 order by 1
/
select count(*) "Pré-etiquetas", sum(decode(amostra, 'S', 1, 0)) "Amostras" from tavro_pcp.pre_etiqueta
/
SQL

# The module's screen, through the host program. Without a display it runs under a virtual X server
# and saves a picture of the screen.
host="$build/apps/host/tavro-host"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    "$host" --db "$db" "$@"
else
    shot="$data/lotes-de-producao.png"
    echo "No display: running under a virtual X server."
    xvfb-run -a "$host" --db "$db" --screenshot "$shot" "$@"
fi
