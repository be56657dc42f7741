#pragma once

#include "platform/Database.h"

#include <QString>

// Reference data a new station can be tried with at once: ultrasound exams, referring doctors and radiologists,
// technologists, and a few patients in the station's own register and in the hospital master (with open stays,
// so the hospital patient picker lists them). Rows that exist are left as they are, so loading twice adds
// nothing.
struct SampleDataResult {
    QString error;
    int added = 0;
    bool ok() const { return error.isEmpty(); }
};

SampleDataResult loadSampleData(platform::Database& db);
