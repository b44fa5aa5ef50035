#pragma once
// What the lot screens remember of each database user between sessions, in the user's settings file
// (TAVRO_USER_SETTINGS, by default tavro/lotes-producao-usuario.ini in the user's configuration
// folder), never in the database: one group per database user, since the workstation's login may
// serve several of them.
//
//     [OPERADOR]
//     MarcarAoLer=true
//     F_SeparacaoLotes\Geometria=@Rect(40 30 1000 640)
//     F_SeparacaoLotes\grdLoteSeparacaoDBTableView1\grdCodigoProduto=140
//
// A form's place and size, and the width of each column of its grids, are kept when the form is
// hidden and given back before it is shown again. A window never comes back smaller than its
// minimum, nor at a place off every screen of the session (it keeps its size and is placed as
// usual then).

#include <QString>

#include <vector>

class QWidget;

namespace tavro::i18n {
class TsiLang;
}
namespace tavro::ui {
class TGridTableView;
}

namespace tavro::lots {

QString ArquivoPreferencias();
// The key of one of the user's settings: "<USER>/<name>".
QString ChavePreferencia(const QString& usuario, const QString& nome);

void RestauraJanela(QWidget& form, const QString& usuario, const std::vector<ui::TGridTableView*>& grades);
void GuardaJanela(const QWidget& form, const QString& usuario,
                  const std::vector<ui::TGridTableView*>& grades);

// Widens each column of a grid whose design width is narrower than its title in some language of
// the form's table (the titles are kept under ColumnCaptionId), so that no title shows cut before
// the user sizes the column. Called once the form's table is filled and before the remembered
// widths are given back. Not for a grid that prints as a listing: its printed columns take the
// widths it shows, and the page holds only so many.
void AjustaLargurasAosTitulos(ui::TGridTableView& grade, const i18n::TsiLang& textos);

} // namespace tavro::lots
