// SPDX-License-Identifier: Apache-2.0
#include "ui/windowdialogs.h"

#include "prj/session/devicesession.h"
#include "ui/devicelist.h"
#include "ui/dialogbatchconf.h"
#include "ui/dialogserialscan.h"
#include "ui/formpages.h"
#include "ui/profiletransfer.h"

WindowDialogs::WindowDialogs(DeviceSession *deviceSession, DeviceList *deviceList, const FormPages *formPages,
                             QWidget *owner)
    : QObject(owner)
    , session(deviceSession)
    , list(deviceList)
    , pages(formPages)
    , window(owner)
    , transfer(new ProfileTransfer(owner))
{
}

void WindowDialogs::exportProfile(const QString &mcuUid)
{
    if (session->hasModule(mcuUid))
        transfer->exportEntry(session->module(mcuUid));
}

bool WindowDialogs::importProfile(Profile *profile)
{
    return transfer->importProfile(profile);
}

void WindowDialogs::openBatch()
{
    if (session->link() != DeviceSession::Link::Ethernet || session->modules().isEmpty())
        return;
    // The form as the pages read it: the pages that show a block, each with its complaint.
    const auto readForm = [this](Profile *profile, QString *error) {
        QStringList complaints;
        DeviceBlocks::Id failed = DeviceBlocks::Device;
        if (pages->read(pages->shownBits(), Profile(), profile, &complaints, &failed))
            return true;
        *error = complaints.first();
        return false;
    };
    // What the run reads back lands in the session's registry, and so in the table, as it comes.
    auto *dialog = new DialogBatchConf(session, list->model(), list->selectedIds(), readForm, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DialogBatchConf::runFinished, this, &WindowDialogs::batchFinished);
    connect(dialog, &DialogBatchConf::runSummary, this, &WindowDialogs::hint);
    // Modal for the user, while the window's own event loop goes on serving the run.
    dialog->open();
}

void WindowDialogs::openSerialScan(const QString &portName)
{
    // The scan runs in the session and its modules land in the registry, so in the table; each is then
    // written at its own address and line settings like any module of the line.
    auto *dialog = new DialogSerialScan(session, portName, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DialogSerialScan::scanStarting, this, &WindowDialogs::scanStarting);
    connect(dialog, &DialogSerialScan::scanFinished, this, [this](const QString &summary) {
        emit hint(summary);
        emit scanFinished();
    });
    dialog->open();
}
