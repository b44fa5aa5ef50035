#pragma once
// How tests write a database value: NULL as "~" (told apart from any text), integers and reals in
// their shortest form, texts as they are.

#include "sqlite_db.h"

#include <string>

namespace tavro::test {

std::string show(const data::SqlValue& value);

} // namespace tavro::test
