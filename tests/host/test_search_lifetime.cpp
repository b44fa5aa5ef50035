// The module's search dialogs: created at load, owned by the application in their order, and freed
// by LibExit in that order, each global reference emptied before its form goes.

#include "C_PesquisaGlobal.h"
#include "C_PesquisaGlobal2.h"
#include "C_PesquisaGlobal5.h"
#include "C_PesquisaGlobal5Report.h"
#include "U_Datamodule_Library.h"
#include "module_entry.h"
#include "ui_application.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace tavro::search;
using tavro::session::DataModule_Library;

TEST(SearchDialogsLifetime, CreatedAtLoadAndFreedByLibExitInTheirOrder) {
    tavro::host::ModuleLoad();
    const std::vector<tavro::ui::TForm*> forms = {F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5,
                                                  F_PesquisaGlobal5Report};
    for (auto* form : forms) {
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->Owner(), &tavro::ui::Application::Owner());
    }
    std::vector<tavro::ui::TForm*> ownedSearch;
    for (auto* form : tavro::ui::Application::Owner().OwnedForms())
        if (std::find(forms.begin(), forms.end(), form) != forms.end())
            ownedSearch.push_back(form);
    EXPECT_EQ(ownedSearch, forms) << "created in their order";
    EXPECT_NE(DataModule_Library, nullptr);

    // Freed in that order, each reference empty by the time its form goes, the data module after.
    QStringList freed;
    auto watch = [&](tavro::ui::TForm* form, auto*& reference) {
        form->OnDestroy = [&freed, &reference, form] {
            freed << form->objectName() +
                         (reference == nullptr ? QString() : QStringLiteral(" still referenced")) +
                         (DataModule_Library ? QString() : QStringLiteral(" after the data module"));
        };
    };
    watch(F_PesquisaGlobal, F_PesquisaGlobal);
    watch(F_PesquisaGlobal2, F_PesquisaGlobal2);
    watch(F_PesquisaGlobal5, F_PesquisaGlobal5);
    watch(F_PesquisaGlobal5Report, F_PesquisaGlobal5Report);
    tavro::host::LibExit();
    EXPECT_EQ(freed, (QStringList{"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5",
                                  "F_PesquisaGlobal5Report"}));
    EXPECT_EQ(F_PesquisaGlobal, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5Report, nullptr);
    EXPECT_EQ(DataModule_Library, nullptr);
    tavro::host::LibExit(); // a second LibExit finds nothing to free

    // Loaded again, the dialogs are there again.
    tavro::host::ModuleLoad();
    EXPECT_NE(F_PesquisaGlobal5, nullptr);
    tavro::host::LibExit();
}

} // namespace
