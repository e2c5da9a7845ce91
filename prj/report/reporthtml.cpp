// SPDX-License-Identifier: Apache-2.0
#include "prj/report/reporthtml.h"

#include "prj/modbus/addrtext.h"
#include "prj/modbus/valuenames.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilediff.h"

#include <QTimeZone>

namespace {

// Browsers read the style sheet; Qt's rich text, which prints the PDF, takes the table attributes and what
// it knows of the sheet.
// No font family: a browser takes its own, which has the Chinese characters, and the PDF the one ReportPdf
// chooses.
const char STYLE[] = "body { font-size: 10pt; color: #000; background: #fff; }"
                     " h1 { font-size: 18pt; } h2 { font-size: 14pt; margin-top: 1.2em; }"
                     " h3 { font-size: 11pt; margin-top: 0.8em; }"
                     " table { border-collapse: collapse; margin-bottom: 0.6em; }"
                     " th, td { border: 1px solid #888; padding: 3px 6px; text-align: left; vertical-align: top; }"
                     " th { background: #e4e4e4; } .failed { color: #a00000; } .muted { color: #555; }";

// Turns the characters HTML gives a meaning to into entities. Every text from outside goes through
// here exactly once: twice would show the entities themselves, not at all would let a topic or an
// error text act as markup.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// Takes finished HTML and does not escape it, so that line breaks and spans survive; the caller
// escapes plain text first.
QString cell(const QString &html)
{
    return QStringLiteral("<td>") + html + QStringLiteral("</td>");
}

// A cell whose lines are not broken: ids, addresses, times (a page too narrow would otherwise break them
// anywhere, even inside a number).
QString unbrokenCell(const QString &html)
{
    return QStringLiteral("<td style=\"white-space: nowrap\">") + html + QStringLiteral("</td>");
}

// Unlike the cell functions it takes plain captions and escapes them itself.
QString headerRow(const QStringList &captions)
{
    QString row = QStringLiteral("<tr>");
    for (const QString &caption : captions)
        row += QStringLiteral("<th>") + esc(caption) + QStringLiteral("</th>");
    return row + QStringLiteral("</tr>");
}

// Opens the table only; the caller adds the closing tag after the last row.
QString tableStart()
{
    return QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">");
}

// Converts to the local zone of the computer that makes the report; build() names that zone in the
// page's head.
QString timeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Each item is escaped before joining, so that the breaks between them stay markup. An empty list
// gives an empty string, and so an empty cell.
QString lines(const QStringList &items)
{
    QStringList escaped;
    for (const QString &item : items)
        escaped << esc(item);
    return escaped.join(QStringLiteral("<br>"));
}

QString resultHtml(const JournalEvent &event)
{
    // A failure is decided first, whatever verified says. Success without verification gets the
    // weaker wording, so that the reader can tell the two apart.
    if (!event.ok)
        return QStringLiteral("<span class=\"failed\">") + esc(ReportHtml::tr("失败：%1").arg(event.error))
            + QStringLiteral("</span>");
    return esc(event.verified ? ReportHtml::tr("已验证") : ReportHtml::tr("成功"));
}

// Returns plain text, one item per change; the caller escapes it through lines().
QStringList changeLines(const JournalEvent &event)
{
    QStringList items;
    if (event.kind == JournalKind::Replace && !event.replaces.isEmpty())
        items << ReportHtml::tr("接替 %1").arg(event.replaces);
    for (const FieldChange &change : event.changes) {
        const QString path = change.block + QLatin1Char('.') + change.field;
        // For a secret only the fact of the change is told, with neither the old nor the new
        // value.
        if (change.secret)
            items << ReportHtml::tr("%1：已更改").arg(path);
        else
            items << ReportHtml::tr("%1：%2 → %3")
                         .arg(path, ProfileDiff::shown(change, change.before, false),
                              ProfileDiff::shown(change, change.after, false));
    }
    return items;
}

QString networkHtml(const Profile &p)
{
    if (!p.hasEth)
        return QString();
    const ETH_CONF_V1 &e = p.eth;
    QStringList items;
    // Under DHCP the configured address, mask and gateway are left out; the address in use can
    // still follow below.
    if (e.dhcpEn)
        items << ReportHtml::tr("DHCP");
    else
        items << ReportHtml::tr("地址 %1/%2").arg(AddrText::ipText(e.ip), AddrText::ipText(e.mask))
              << ReportHtml::tr("网关 %1").arg(AddrText::ipText(e.gateway));
    items << ReportHtml::tr("DNS %1, %2").arg(AddrText::ipText(e.dns1), AddrText::ipText(e.dns2));
    // Listed only when it differs from the configured address, for instance after DHCP gave
    // another one, and only when the profile came with a device block.
    if (p.hasDevice && e.curIp != e.ip)
        items << ReportHtml::tr("在用 %1").arg(AddrText::ipText(e.curIp));
    return lines(items);
}

// The serial port and the CAN port: the line settings and the addresses.
QString linesHtml(const Profile &p)
{
    QStringList items;
    if (p.hasUart) {
        const UART_CONF_V1 &u = p.uart;
        // Parity 1 is odd and 2 even; any other value is shown as none. Parity 2 with one stop bit
        // reads 8E1, the 8 being fixed text.
        const char parity = u.parity == 1 ? 'O' : u.parity == 2 ? 'E' : 'N';
        // Each arg() fills the lowest numbered place still open, so the calls have to follow the
        // order of the numbers.
        items << ReportHtml::tr("串口 %1 %2 8%3%4")
                     .arg(ValueNames::caption(ValueNames::Field::UartProtocol, int(u.protocol)))
                     .arg(u.baud)
                     .arg(QLatin1Char(parity))
                     .arg(u.stopBits)
              << ReportHtml::tr("串口地址 %1").arg(u.devAddr);
    }
    if (p.hasCan)
        items << ReportHtml::tr("CAN %1 kbit/s").arg(p.can.baudKbps) << ReportHtml::tr("CAN地址 %1").arg(p.can.devAddr);
    return lines(items);
}

QString mqttHtml(const Profile &p)
{
    if (!p.hasMqtt)
        return QString();
    const MQTT_CONF_V1 &m = p.mqtt;
    // With MQTT off the stored server and topics are left out, as they have no effect.
    if (!m.enable)
        return esc(ReportHtml::tr("未启用"));
    QStringList items { QStringLiteral("%1:%2 (%3)")
                            .arg(m.serverAddr)
                            .arg(m.serverPort)
                            .arg(ValueNames::caption(ValueNames::Field::MqttType, m.type)),
                        ReportHtml::tr("发布 %1").arg(m.pubTopic), ReportHtml::tr("订阅 %1").arg(m.subTopic) };
    // Type 0 logs in with a user name and client id, the other types are told by product and
    // device name. Neither branch prints a password or a device secret.
    if (m.type == 0)
        items << ReportHtml::tr("用户名 %1").arg(m.userName) << ReportHtml::tr("客户端ID %1").arg(m.clientId);
    else
        items << ReportHtml::tr("产品 %1").arg(m.productKey) << ReportHtml::tr("设备名 %1").arg(m.deviceName);
    return lines(items);
}

} // namespace

QString ReportHtml::kindText(JournalKind kind)
{
    // There is no default branch, so that a compiler can warn when a new kind is added without a
    // text; the empty string after the switch serves values outside the enumeration.
    switch (kind) {
    case JournalKind::Write:
        return ReportHtml::tr("写入");
    case JournalKind::Save:
        return ReportHtml::tr("保存");
    case JournalKind::Restart:
        return ReportHtml::tr("重启");
    case JournalKind::Restore:
        return ReportHtml::tr("恢复");
    case JournalKind::Replace:
        return ReportHtml::tr("替换");
    case JournalKind::Read:
        return ReportHtml::tr("读取");
    }
    return QString();
}

QString ReportHtml::faceText(const QString &face)
{
    if (face == QLatin1String("window"))
        return ReportHtml::tr("窗口");
    // The prefix with its space is four characters long, so "cli write" leaves "write" as the
    // command.
    if (face.startsWith(QLatin1String("cli ")))
        return ReportHtml::tr("命令行 %1").arg(face.mid(4));
    // Whatever follows the prefix is dropped. A face matched by none of these tests is shown as it
    // was recorded.
    if (face.startsWith(QLatin1String("ansible")))
        return QStringLiteral("Ansible");
    return face;
}

QString ReportHtml::title(const HandoverReport &report)
{
    return report.site.isEmpty() ? tr("交接报告") : tr("交接报告：%1").arg(report.site);
}

QString ReportHtml::build(const HandoverReport &report)
{
    const QString title = ReportHtml::title(report);
    QString html;
    // A rough size to spare reallocations: ten modules reserve 4096 + 20480 = 24576 characters. A
    // longer page simply grows.
    html.reserve(4096 + 2048 * int(report.modules.size()));
    html += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + esc(title)
        + QStringLiteral("</title><style>") + QLatin1String(STYLE) + QStringLiteral("</style></head><body>\n");
    html += QStringLiteral("<h1>") + esc(title) + QStringLiteral("</h1>\n<p>");
    const QString period =
        report.since.isValid() ? tr("自 %1 起的变更").arg(timeText(report.since)) : tr("记录中的全部变更");
    // The offset, such as UTC+08:00, is printed because the times themselves carry no zone and the
    // report may be read elsewhere.
    const QString zone =
        QDateTime::currentDateTime().timeZone().displayName(QDateTime::currentDateTime(), QTimeZone::OffsetName);
    html += lines({ tr("生成时间：%1").arg(timeText(report.generated)), period, tr("时间按 %1 计").arg(zone) });
    html += QStringLiteral("</p>\n");

    html += QStringLiteral("<h2>") + esc(tr("概要")) + QStringLiteral("</h2>\n") + tableStart();
    html += headerRow({ tr("设备"), tr("已配置"), tr("已验证"), tr("失败") });
    // The last three counts look at each module's last write in the period, so they count modules
    // and not events.
    html += QStringLiteral("<tr>") + cell(QString::number(report.modules.size()))
        + cell(QString::number(report.configured())) + cell(QString::number(report.verified()))
        + cell(QString::number(report.failed())) + QStringLiteral("</tr></table>\n");

    html += QStringLiteral("<h2>") + esc(tr("设备")) + QStringLiteral("</h2>\n") + tableStart();
    html += headerRow({ tr("设备"), tr("以太网"), tr("串口与CAN"), tr("MQTT") });
    for (const HandoverReport::Module &module : report.modules) {
        // Filled only when the module is known; until that is checked below, nothing but its
        // defaults may be in it.
        const Profile &p = module.config;
        QStringList identity { module.uid };
        if (!module.model.isEmpty())
            identity << module.model;
        if (module.known && p.hasDevice)
            identity << AddrText::macToText(p.device.mac);
        if (!module.replacedBy.isEmpty())
            identity << tr("已由 %1 替换").arg(module.replacedBy);
        html += QStringLiteral("<tr>") + unbrokenCell(lines(identity));
        if (!module.known) {
            // Spans the Ethernet, serial and MQTT columns. It has to follow the header when a
            // column is added or taken away.
            html += QStringLiteral("<td colspan=\"3\" class=\"muted\">") + esc(tr("没有记录的配置"))
                + QStringLiteral("</td></tr>\n");
            continue;
        }
        // The MQTT cell may break its lines, since topics and ids can be long; the other cells
        // must not.
        html +=
            unbrokenCell(networkHtml(p)) + unbrokenCell(linesHtml(p)) + cell(mqttHtml(p)) + QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n");

    html += QStringLiteral("<h2>") + esc(tr("变更记录")) + QStringLiteral("</h2>\n");
    bool anyEvent = false;
    for (const HandoverReport::Module &module : report.modules) {
        // Modules without events get no heading; when that is true of all of them, a single "none"
        // line stands in for the section.
        if (module.events.isEmpty())
            continue;
        anyEvent = true;
        html += QStringLiteral("<h3>") + esc(module.model.isEmpty() ? module.uid : module.uid + " " + module.model)
            + QStringLiteral("</h3>\n") + tableStart();
        html += headerRow({ tr("时间"), tr("操作"), tr("来源"), tr("用户"), tr("地址"), tr("结果"), tr("变更") });
        for (const JournalEvent &event : module.events) {
            html += QStringLiteral("<tr>") + unbrokenCell(esc(timeText(event.time)))
                + cell(esc(ReportHtml::kindText(event.kind))) + cell(esc(ReportHtml::faceText(event.face)))
                + cell(esc(event.user + QLatin1Char('@') + event.host)) + cell(esc(event.address))
                + cell(resultHtml(event)) + cell(lines(changeLines(event))) + QStringLiteral("</tr>\n");
        }
        html += QStringLiteral("</table>\n");
    }
    if (!anyEvent)
        html += QStringLiteral("<p class=\"muted\">") + esc(tr("无")) + QStringLiteral("</p>\n");

    html += QStringLiteral("<h2>") + esc(tr("失败及原因")) + QStringLiteral("</h2>\n");
    // The rows are gathered first, so that the table and its header appear only when there is a
    // row to show.
    QString failures;
    for (const HandoverReport::Module &module : report.modules) {
        for (const JournalEvent &event : module.events) {
            // Every failed event is listed, not just a module's last write: one that failed and
            // was then written successfully has a row here although the summary does not count it
            // as failed.
            if (!event.ok)
                failures += QStringLiteral("<tr>") + unbrokenCell(esc(module.uid))
                    + unbrokenCell(esc(timeText(event.time))) + cell(esc(ReportHtml::kindText(event.kind)))
                    + cell(esc(event.error)) + QStringLiteral("</tr>\n");
        }
    }
    if (failures.isEmpty())
        html += QStringLiteral("<p class=\"muted\">") + esc(tr("无")) + QStringLiteral("</p>\n");
    else
        html += tableStart() + headerRow({ tr("设备ID"), tr("时间"), tr("操作"), tr("原因") }) + failures
            + QStringLiteral("</table>\n");

    html += QStringLiteral("<h2>") + esc(tr("冲突")) + QStringLiteral("</h2>\n");
    if (report.conflicts.isEmpty()) {
        html += QStringLiteral("<p class=\"muted\">") + esc(tr("无")) + QStringLiteral("</p>\n");
    } else {
        html += QStringLiteral("<ul>");
        // Conflict texts hold ids and field values from the modules, so they are escaped like any
        // other text.
        for (const QString &conflict : report.conflicts)
            html += QStringLiteral("<li>") + esc(conflict) + QStringLiteral("</li>");
        html += QStringLiteral("</ul>\n");
    }
    html += QStringLiteral("</body></html>\n");
    return html;
}
