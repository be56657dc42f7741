/*
 * Image list buttons: save new rows, or delete the selected one, then show the returned messages.
 */
#include "images/ctlImageList.h"

#include "core/modMain.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/WaitCursor.h"

#include <QTableWidget>

void ctlImageList::cmdSave_Click()
{
    RowsSaved saved;
    {
        // Scoped so the busy cursor ends before messages are shown.
        const WaitCursor wait;
        saved = SaveNewRows(m_app.session(), m_app.db(), m_app.imageStation());
    }
    say(saved.messages);
    if (saved.saved)
        modMain::LogMessage(m_app, "Done.");
}

void ctlImageList::cmdDel_Click()
{
    say(DeleteRow(m_app.session(), m_app.db(), selectedRow(), m_app.imageStation()));
}
