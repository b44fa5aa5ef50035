#include "SeparacaoLotesPreferencias.h"

#include "SeparacaoLotesTraducao.h"
#include "grid_table_view.h"
#include "si_lang.h"

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QWidget>

#include <algorithm>

namespace tavro::lots {

namespace {

const QString kGeometria = QStringLiteral("Geometria");

QString grupoJanela(const QWidget& form, const QString& usuario) {
    return ChavePreferencia(usuario, form.objectName());
}

QString chaveColuna(const ui::TGridTableView& grade, const ui::TGridColumn& coluna) {
    return grade.objectName() + u'/' + coluna.Name;
}

// Whether the window's top left corner (its title bar) lies on a screen of this session.
bool alcancavel(const QRect& janela) {
    return QGuiApplication::screenAt(janela.topLeft() + QPoint(8, 8)) != nullptr;
}

} // namespace

QString ArquivoPreferencias() {
    const QString file = qEnvironmentVariable("TAVRO_USER_SETTINGS");
    if (!file.isEmpty())
        return file;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tavro/lotes-producao-usuario.ini"));
}

QString ChavePreferencia(const QString& usuario, const QString& nome) {
    QString grupo = usuario.trimmed().toUpper();
    grupo.replace(u'/', u'_').replace(u'\\', u'_');
    return (grupo.isEmpty() ? QStringLiteral("_") : grupo) + u'/' + nome;
}

void RestauraJanela(QWidget& form, const QString& usuario, const std::vector<ui::TGridTableView*>& grades) {
    QSettings settings(ArquivoPreferencias(), QSettings::IniFormat);
    settings.beginGroup(grupoJanela(form, usuario));
    const QRect guardada = settings.value(kGeometria).toRect();
    if (guardada.isValid()) {
        const QSize tamanho =
            guardada.size().expandedTo(form.minimumSize()).expandedTo(form.minimumSizeHint());
        if (alcancavel(guardada))
            form.setGeometry(QRect(guardada.topLeft(), tamanho));
        else
            form.resize(tamanho);
    }
    for (ui::TGridTableView* grade : grades) {
        bool alguma = false;
        for (int i = 0; i < grade->ColumnCount(); ++i) {
            ui::TGridColumn& coluna = grade->Columns(i);
            const int largura = settings.value(chaveColuna(*grade, coluna), 0).toInt();
            if (largura > 0 && largura != coluna.Width) {
                coluna.Width = largura;
                alguma = true;
            }
        }
        if (alguma)
            grade->EndUpdate();
    }
}

void GuardaJanela(const QWidget& form, const QString& usuario,
                  const std::vector<ui::TGridTableView*>& grades) {
    QSettings settings(ArquivoPreferencias(), QSettings::IniFormat);
    settings.beginGroup(grupoJanela(form, usuario));
    // Only what changed is written: a window closed as it was opened leaves the file untouched
    // (closing the detail after each save would otherwise rewrite and flush it every time).
    if (settings.value(kGeometria).toRect() != form.geometry())
        settings.setValue(kGeometria, form.geometry());
    for (const ui::TGridTableView* grade : grades)
        for (int i = 0; i < grade->ColumnCount(); ++i) {
            const ui::TGridColumn& coluna = grade->Columns(i);
            const QString chave = chaveColuna(*grade, coluna);
            bool lida = false;
            if (coluna.Visible && (settings.value(chave).toInt(&lida) != coluna.Width || !lida))
                settings.setValue(chave, coluna.Width);
        }
    settings.endGroup();
    settings.sync();
}

void AjustaLargurasAosTitulos(ui::TGridTableView& grade, const i18n::TsiLang& textos) {
    QHeaderView* cabecalho = grade.Grid()->horizontalHeader();
    // Measured in the font the header paints with, which its style gives it when polished.
    cabecalho->ensurePolished();
    const QFontMetrics titulos = cabecalho->fontMetrics();
    for (int i = 0; i < grade.ColumnCount(); ++i) {
        ui::TGridColumn& coluna = grade.Columns(i);
        const QString id = ColumnCaptionId(coluna.Name);
        if (!coluna.Visible || !textos.hasString(id))
            continue;
        // What the header adds to the title it shows now (margins, room for the sort arrow), and a
        // pixel or two that its own measure of a title rounds differently.
        const int margens = cabecalho->sectionSizeHint(i) - titulos.horizontalAdvance(coluna.Caption) + 2;
        for (int idioma : {i18n::langPortuguese, i18n::langSpanish, i18n::langEnglish})
            coluna.Width =
                std::max(coluna.Width, titulos.horizontalAdvance(textos.GetTextIn(id, idioma)) + margens);
    }
    grade.EndUpdate();
}

} // namespace tavro::lots
