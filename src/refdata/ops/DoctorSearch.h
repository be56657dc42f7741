#pragma once

#include "refdata/ops/RefRows.h"

namespace platform {
class Database;
}

// The doctors of the hospital's doctor master (build_file.tbcoDoctor). Each row: full name, doctor code.
namespace doctorsearch {

// Active doctors whose last names begin with the text (letter case aside; "%" and "_" keep their wildcard
// meaning), every active one for an empty text; ordered by full name.
RefRows activeDoctors(platform::Database& db, const QString& lastNamePrefix, bool radiologistsOnly);

// The hospital's doctor search as the referring-doctor picker calls it: scope "0" searches every active doctor,
// any other scope the active radiologists only.
RefRows spRADIOLOGY_SearchDoctors(platform::Database& db, const QString& scope, const QString& lastNamePrefix);

}
