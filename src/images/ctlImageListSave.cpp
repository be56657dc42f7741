#include "images/ctlImageList.h"

void ctlImageList::cmdSave_Click() {}

void ctlImageList::SaveImgVid() {}

void ctlImageList::cmdDel_Click() {}
