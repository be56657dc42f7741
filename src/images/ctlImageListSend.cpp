#include "images/ctlImageList.h"

void ctlImageList::cmdOpenImage_Click() {}

void ctlImageList::cmdSendToPACS_Click() {}
