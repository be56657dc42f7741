#pragma once

class QLineEdit;

// Every character typed into the box is entered upper-cased, as the user's language writes its capitals; nothing
// is dropped.
void installUpperCaseKeys(QLineEdit* box);
