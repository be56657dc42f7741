#pragma once

#include "images/ops/ImageListFile.h"

#include "core/ops/OpenStudy.h"
#include "platform/DicomNode.h"

#include <optional>
#include <vector>

class Log;

// Sends the list's DICOM files as they are stored and its pictures converted into Secondary Capture images of
// the open study (header filler: a new SOP instance UID each, the study's image number advanced per picture; a
// picture cannot be sent without an open study) to the storage node, on one association; clips and other types
// are skipped. Converted pictures stay in memory: no file is written and the list is not changed. Progress and
// outcome go to the log: the node, every file that was not stored and why (also those an association that could
// not be used never reached), the association's error, then "Send Complete." only when every image was stored,
// else how many were not. An empty list does nothing.
void SendStudy(const platform::DicomNode& node, const std::vector<ImageListFile>& files,
    std::optional<OpenStudy>& study, const QString& companyName, Log& log);
