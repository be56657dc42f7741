#pragma once

#include "images/ops/ImageListFile.h"

#include <QStringList>
#include <vector>

class ViewerImage;
class ViewerImages;

// Every image the list shows carries its row's file name as Referenced File ID, so deleting the row finds it in
// the viewer. Only the image in memory is tagged; the file stays as it is. "" or why the tag was refused.
QString tagWithRowFile(ViewerImage& image, const QString& fileName);

// Appends the list's DICOM files and pictures to the viewer's images in list order, after those already there;
// clips and rows of other types are skipped. Pictures become DICOM images; every image carries its row's file
// name as Referenced File ID (in memory only), by which deleting the row removes it from the viewer. A file that
// cannot be read is left out and the others still load: the result holds one message per such file, in list order.
// The files are read on a few threads of the program's pool as well; the images are added on the calling thread.
QStringList LoadViewerImages(ViewerImages& images, const std::vector<ImageListFile>& files);
