// The module walked in each of its languages as a user meets it: the lot list, the detail, the
// product search, the preview of the pending samples and of the printed list with their pages, the
// message boxes, and the dialogs the module carries besides (the other searches, the filter
// builder, the accounting inconsistencies). No visible text (caption, tool tip, accessible name,
// menu item, message, printed label) may be in another language, data aside; each form's
// accelerators are unique in each language and every labelled field has one.

#include "C_FiltroGlobal2.h"
#include "C_PesquisaGlobal.h"
#include "C_PesquisaGlobal2.h"
#include "C_PesquisaGlobal5.h"
#include "C_PesquisaGlobal5Report.h"
#include "U_Erro.h"
#include "U_Preview.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"
#include "db_controls.h"
#include "lot_screen_fixture.h"
#include "report_engine.h"
#include "search_widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>

#include <map>
#include <set>
#include <stdexcept>

using namespace tavro;

namespace {

constexpr int kLanguages[] = {i18n::langPortuguese, i18n::langSpanish, i18n::langEnglish};
const char* languageName(int language) {
    return language == i18n::langSpanish   ? "Spanish"
           : language == i18n::langEnglish ? "English"
                                           : "Portuguese";
}

// Words that are the same in the three languages.
const QSet<QString> kSameInAll{"ok", "pdf", "zoom", "total", "tavro", "brintova", "software", "normal"};
// Words the same in two of them (Spanish and Portuguese share many). "gravar" is in the Spanish
// question whether to save, as the detail frame's texts were given.
const QSet<QString> kSameInPortugueseAndSpanish{"a",
                                                "abortar",
                                                "anterior",
                                                "automática",
                                                "campo",
                                                "cancela",
                                                "cancelar",
                                                "código",
                                                "conector",
                                                "confirma",
                                                "copiar",
                                                "corporativos",
                                                "de",
                                                "dentro",
                                                "desmarcar",
                                                "documento",
                                                "empresa",
                                                "en",
                                                "entre",
                                                "etiqueta",
                                                "etiquetas",
                                                "filtro",
                                                "final",
                                                "gravar",
                                                "grupo",
                                                "hora",
                                                "ignorar",
                                                "igual",
                                                "imprime",
                                                "imprimir",
                                                "inconsistentes",
                                                "ir",
                                                "la",
                                                "letras",
                                                "lista",
                                                "localizar",
                                                "lote",
                                                "lotes",
                                                "marcar",
                                                "menor",
                                                "minúsculas",
                                                "modifica",
                                                "modo",
                                                "motivo",
                                                "no",
                                                "nulo",
                                                "número",
                                                "o",
                                                "operador",
                                                "para",
                                                "peso",
                                                "página",
                                                "por",
                                                "registro",
                                                "segundo",
                                                "separar",
                                                "sistema",
                                                "sistemas",
                                                "sit",
                                                "sorteadas",
                                                "texto",
                                                "todos",
                                                "valor",
                                                "último",
                                                "última"};
const QSet<QString> kSameInSpanishAndEnglish{"error", "no", "pre"};
// "No" the button, "do" of the question whether to save (given so) in English.
const QSet<QString> kSameInPortugueseAndEnglish{"no", "do"};

struct Seen {
    QString where;
    QString text;
};
using Texts = std::vector<Seen>;

void add(Texts& out, const QString& where, const QString& text) {
    if (!text.trimmed().isEmpty())
        out.push_back({where, text});
}

// The visible texts of a window that are the module's own: window title, captions, tool tips,
// accessible names, grid column captions, the items of its own lists (the search's columns
// included) and its menu items. Field values (edits, data labels, the company list, grid cells)
// are data.
void collectForm(Texts& out, QWidget* form) {
    const QString f = form->objectName();
    add(out, f + " title", form->windowTitle());
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form))
            continue;
        const QString where = f + u'.' + w->objectName();
        if (auto* l = qobject_cast<QLabel*>(w); l && !qobject_cast<ui::TDBText*>(w))
            add(out, where, l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            add(out, where, b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            add(out, where, g->title());
        if (auto* c = qobject_cast<QComboBox*>(w); c && !qobject_cast<ui::TDBLookupComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                add(out, where + QStringLiteral(" item"), c->itemText(i));
        if (auto* grid = qobject_cast<ui::TGridTableView*>(w))
            for (int i = 0; i < grid->ColumnCount(); ++i)
                if (grid->Columns(i).Visible)
                    add(out, where + QStringLiteral(" column"), grid->Columns(i).Caption);
        add(out, where + QStringLiteral(" tip"), w->toolTip());
        add(out, where + QStringLiteral(" name"), w->accessibleName());
    }
    for (QAction* a : form->findChildren<QAction*>())
        if (a->isVisible() && !a->isSeparator())
            add(out, f + u'.' + a->objectName(), a->text());
}

// The printed texts of a report's first page that the report writes itself: labels, the prefixes
// of system data and sums, and the fields the report's statement fills with its own words.
void collectPage(Texts& out, report::ReportEngine& engine, const QString& where) {
    report::Report& r = engine.report();
    auto element = [&r](const QString& name) -> const report::Element* {
        std::vector<report::Band*> bands;
        for (auto* b : {&r.pageHeader, &r.titleBand, &r.columnHeader, &r.detail, &r.summary, &r.pageFooter})
            if (*b)
                bands.push_back(&**b);
        for (auto& g : r.groups) {
            if (g.header)
                bands.push_back(&*g.header);
            if (g.footer)
                bands.push_back(&*g.footer);
        }
        for (report::Band* b : bands)
            if (const report::Element* e = b->find(name))
                return e;
        return nullptr;
    };
    ASSERT_GT(engine.pageCount(), 0) << where.toStdString();
    for (const report::DrawOp& op : engine.page(0).ops) {
        const auto* text = std::get_if<report::TextOp>(&op);
        if (!text)
            continue;
        const report::Element* e = element(text->elementName);
        const bool own =
            !e || e->kind == report::ElementKind::Label ||
            (e->kind == report::ElementKind::DataField &&
             (e->field == QLatin1String("DESCRICAO_COLETA") || e->field == QLatin1String("DESCRICAO_GRUPO")));
        if (own)
            add(out, where + u'.' + text->elementName, text->lines.join(u' '));
    }
}

void collectMessages(Texts& out, const ui::testing::DialogRecorder& dialogs) {
    for (const auto& shown : dialogs.shown()) {
        add(out, QStringLiteral("message"), shown.request.text);
        add(out, QStringLiteral("message title"), shown.request.caption);
        for (ui::TMsgDlgBtn b : shown.request.buttons.list())
            add(out, QStringLiteral("message button"), ui::ButtonCaption(b));
    }
}

QStringList wordsOf(const QString& text) {
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    QStringList words;
    QString plain = text;
    plain.replace(QLatin1String("&&"), QStringLiteral(" ")).remove(u'&'); // accelerators
    for (auto it = word.globalMatch(plain); it.hasNext();)
        words << it.next().captured().toLower();
    return words;
}

// The dialogs the module creates at load, in the module's language as when they are shown.
std::vector<QWidget*> globalDialogs() {
    std::vector<QWidget*> dialogs{search::F_PesquisaGlobal, search::F_PesquisaGlobal2,
                                  search::F_PesquisaGlobal5, search::F_PesquisaGlobal5Report};
    for (QWidget* d : dialogs)
        search::widgets::Traduz(d);
    return dialogs;
}

class LotLanguageWalk : public test::LotScreenTest {
protected:
    void TearDown() override {
        session::DataModule_Library->siLangDispatcher_Main.setActiveLanguage(i18n::langPortuguese);
        test::LotScreenTest::TearDown();
    }

    // Everything a user of `language` reads in the module.
    Texts walk(int language) {
        session::DataModule_Library->siLangDispatcher_Main.setActiveLanguage(language);
        Texts out;
        ui::testing::DialogRecorder dialogs;
        auto* list = showList();
        collectForm(out, list);
        // The company's name is data, also where the printed list names it.
        for (const QString& w : wordsOf(list->cmbEmpresa->currentText()))
            data_.insert(w);

        // Messages: a product that does not exist; a changed limit left without saving.
        list->edtProduto->setText(QStringLiteral("999"));
        ui::guarded([&] { list->edtProdutoExit(); });
        list->edtProduto->setText(QStringLiteral("0"));
        ui::guarded([&] { list->edtProdutoExit(); });

        withDetail(list, 1000, [&](lots::TF_SeparacaoLotesDetalhe* detail) {
            collectForm(out, detail);
            detail->MainTable->Edit();
            detail->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).SetAsFloat(1100);
            dialogs.answer(ui::mrNo);
            detail->Close();
        });
        bool asked = false;
        for (const auto& shown : dialogs.shown())
            asked = asked || shown.request.buttons.list().size() == 3;
        EXPECT_TRUE(asked) << "the detail asks whether to save the changed limit";

        // The product search.
        ui::testing::whileModal([&](QWidget* w) {
            collectForm(out, w);
            static_cast<search::TF_PesquisaGlobal5*>(w)->B_Cancela->click();
        });
        list->btnProduto->click();

        // The pending samples of the inconsistent lot, and the printed list, in their previews.
        const auto preview = [&](const QString& what) {
            ui::testing::whileModal<framework::TF_Preview>([&, what](framework::TF_Preview* p) {
                EXPECT_NE(p, nullptr) << what.toStdString();
                if (!p)
                    return;
                QApplication::processEvents();
                collectForm(out, p);
                collectPage(out, *p->ppViewer1->engine(), what);
                p->Close();
            });
        };
        EXPECT_TRUE(list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1000.0));
        preview(QStringLiteral("pending samples"));
        list->btnPendencias->click();
        preview(QStringLiteral("lot list"));
        list->B_Print->click();
        EXPECT_EQ(ui::testing::pendingModalActions(), 0u) << "every preview was shown";

        for (QWidget* d : globalDialogs())
            collectForm(out, d);
        auto* filtro = ui::TForm::Create<framework::TF_FiltroGlobal2>(nullptr);
        collectForm(out, filtro);
        filtro->Free();
        auto* inconsistencias = ui::TForm::Create<errors::TF_ProcessarContabilizacaoInconsistencia>(nullptr);
        collectForm(out, inconsistencias);
        inconsistencias->Free();

        // The message form, with a message the module words itself (a connection that went away).
        ui::testing::whileModal([&](QWidget* w) {
            collectForm(out, w);
            w->close();
        });
        errors::F_Erro->Translate(nullptr,
                                  std::runtime_error("ORA-03113: end-of-file on communication channel"));
        EXPECT_EQ(ui::testing::pendingModalActions(), 0u) << "the message form was shown";

        collectMessages(out, dialogs);
        list->Close();
        QApplication::processEvents();
        return out;
    }

    QSet<QString> data_;
};

TEST_P(LotLanguageWalk, NoVisibleTextIsInAnotherLanguage) {
    std::map<int, Texts> seen;
    std::map<int, std::map<QString, QString>> words; // language -> word -> where it was first seen
    for (int language : kLanguages) {
        seen[language] = walk(language);
        for (const Seen& s : seen[language])
            for (const QString& w : wordsOf(s.text))
                words[language].emplace(w, s.where + QStringLiteral(": ") + s.text);
    }
    EXPECT_GT(seen[i18n::langPortuguese].size(), 150u) << "the walk reached the forms";

    const auto shared = [](int a, int b, const QString& w) {
        if (kSameInAll.contains(w))
            return true;
        const std::set<int> pair{a, b};
        if (pair == std::set<int>{i18n::langPortuguese, i18n::langSpanish})
            return kSameInPortugueseAndSpanish.contains(w);
        if (pair == std::set<int>{i18n::langSpanish, i18n::langEnglish})
            return kSameInSpanishAndEnglish.contains(w);
        if (pair == std::set<int>{i18n::langPortuguese, i18n::langEnglish})
            return kSameInPortugueseAndEnglish.contains(w);
        return false;
    };
    for (int language : {i18n::langSpanish, i18n::langEnglish}) {
        SCOPED_TRACE(languageName(language));
        for (const auto& [w, where] : words[language]) {
            if (data_.contains(w))
                continue;
            for (int other : kLanguages)
                if (other != language && words[other].count(w) && !shared(language, other, w))
                    ADD_FAILURE() << "\"" << w.toStdString() << "\" also shows in " << languageName(other)
                                  << ": " << where.toStdString();
            // Letters that are not of the language at all.
            static const QRegularExpression notSpanish(QStringLiteral("[ãõçâêôà]"));
            static const QRegularExpression notEnglish(QStringLiteral("[^a-z]"));
            if ((language == i18n::langSpanish ? notSpanish : notEnglish).match(w).hasMatch())
                ADD_FAILURE() << "\"" << w.toStdString() << "\" is not " << languageName(language) << ": "
                              << where.toStdString();
        }
    }
}

// The accelerators of a form's visible controls: none shared, one on every labelled field and box.
void checkAccelerators(QWidget* form, int language) {
    const std::string where = form->objectName().toStdString() + " in " + languageName(language);
    std::map<QKeySequence, QString> taken;
    auto take = [&](const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty())
            return;
        const auto [it, fresh] = taken.emplace(key, text);
        EXPECT_TRUE(fresh) << where << ": \"" << text.toStdString() << "\" and \"" << it->second.toStdString()
                           << "\" share " << key.toString().toStdString();
    };
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) {
            take(l->text());
            EXPECT_FALSE(QKeySequence::mnemonic(l->text()).isEmpty())
                << where << ": the field labelled \"" << l->text().toStdString() << "\" has no accelerator";
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            take(b->text());
            if (qobject_cast<QCheckBox*>(w)) {
                EXPECT_FALSE(QKeySequence::mnemonic(b->text()).isEmpty())
                    << where << ": the box \"" << b->text().toStdString() << "\" has no accelerator";
            }
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            take(g->title());
        }
    }
}

TEST_P(LotLanguageWalk, AcceleratorsAreUniquePerFormAndLanguage) {
    auto* list = showList();
    for (int language : kLanguages) {
        session::DataModule_Library->siLangDispatcher_Main.setActiveLanguage(language);
        checkAccelerators(list, language);
        // The period's label reaches its first date, the product's its field.
        EXPECT_EQ(list->lblDataCaption->buddy(), list->edtPeriodoIni);
        EXPECT_EQ(list->lblProdutoCaption->buddy(), list->edtProduto);
        withDetail(list, 1000, [&](lots::TF_SeparacaoLotesDetalhe* detail) {
            checkAccelerators(detail, language);
            EXPECT_EQ(detail->lblPesoLimite->buddy(), detail->edtPesoLimite);
        });
        auto* preview = ui::TForm::Create<framework::TF_Preview>(nullptr);
        checkAccelerators(preview, language);
        preview->Free();
        for (QWidget* d : globalDialogs())
            checkAccelerators(d, language);
        auto* filtro = ui::TForm::Create<framework::TF_FiltroGlobal2>(nullptr);
        checkAccelerators(filtro, language);
        filtro->Free();
    }
}

TAVRO_ON_BOTH_BACKENDS(LotLanguageWalk);

} // namespace
