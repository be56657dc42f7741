#pragma once

class QLineEdit;

// Every character typed into the box is entered upper-cased; nothing is dropped.
void installUpperCaseKeys(QLineEdit* box);
