#pragma once

#include "images/ImageListFile.h"

#include <vector>

class AppContext;

// Sends the list's DICOM files as they are stored and its pictures converted into Secondary Capture images of
// the open study (header filler: a new SOP instance UID each, the editor's image number advanced per picture) to
// the storage node of the DICOM options, on one association; clips and other types are skipped. The options are
// read once, when the send starts. Converted pictures stay in memory: no file is written and the list is not
// changed. Progress and outcome go to the log window: the node, every file that was not stored and why, then
// "Send Complete." only when every image was stored, else how many were not. An empty list does nothing.
void SendStudy(AppContext& app, const std::vector<ImageListFile>& files);
