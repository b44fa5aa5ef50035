#pragma once
// The data-access components the module is written against, in one include.

#include "TDataSet.h"
#include "TDataSource.h"
#include "TDatabase.h"
#include "TField.h"
#include "TParams.h"
#include "TQuery.h"
#include "TStrings.h"
#include "TUpdateSQL.h"
#include "Variant.h"
#include "db_errors.h"
#include "format_settings.h"
#include "number_format.h"
