// SPDX-License-Identifier: Apache-2.0
#include "ui/modulename.h"

#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/modbus/virmbfunction.h"
#include "prj/session/devicesession.h"

// Builds the texts that name a module from its uid, its model and its address. The short form
// joins the model and a shortened id; the long form gives the whole id and the address, which is
// looked up in the session. An id of up to six characters stays whole, a longer one keeps its
// first four and last two: "1234567" becomes "1234…67".
QString ModuleName::shortId(const QString &mcuUid)
{
    if (mcuUid.size() <= 6)
        return mcuUid;
    return mcuUid.left(4) + QStringLiteral("…") + mcuUid.right(2);
}

QString ModuleName::of(const DEV_INFO &info)
{
    const QString model = MbConvert::modelText(info.commData);
    // Without a model text the short id stands alone, with no leading space.
    return model.isEmpty() ? shortId(info.mcuUid) : model + QLatin1Char(' ') + shortId(info.mcuUid);
}

QString ModuleName::full(const DEV_INFO &info, bool serial, int lineAddress)
{
    // The IP address is used only when the Ethernet block was read; otherwise the text says so.
    QString address;
    if (serial)
        address = tr("地址%1").arg(lineAddress);
    else if (info.hasBlock(VirMbFunction::R_ETH_CONF_V1))
        address = AddrText::ipText(info.ethConf.curIp);
    else
        address = tr("地址未读取");
    return tr("%1  ID %2  %3").arg(MbConvert::modelText(info.commData), info.mcuUid, address);
}

QString ModuleName::shown(const DeviceSession &session, const QString &mcuUid)
{
    if (mcuUid.isEmpty())
        return tr("未选择设备");
    // A module a scan found answers at its own address.
    const DEV_INFO info = session.module(mcuUid);
    // Without a port name in its record, the module is addressed by the session's line settings.
    const int address = info.line.portName.isEmpty() ? session.lineSettings().devAddr : info.line.devAddr;
    return full(info, session.link() == DeviceSession::Link::Serial, address);
}
