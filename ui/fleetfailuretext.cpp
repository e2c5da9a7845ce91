// SPDX-License-Identifier: Apache-2.0
#include "ui/fleetfailuretext.h"

#include "prj/device/deviceblocks.h"
#include "prj/profile/profilediff.h"

#include <QModbusDevice>
#include <QStringList>

using Failure = FleetEngine::Failure;

// Builds the sentence shown for a failed module from a Failure record. text() is the way in:
// causes that explain themselves get a whole sentence there, the others are put together from
// step(), what was being done, and cause(), why it failed. When a write stopped half-way, stored()
// adds which parts arrived, naming them through parts(). Nothing is kept between calls, and block
// names come from DeviceBlocks, so the wording follows the record alone.
QString FleetFailureText::step(const Failure &failure)
{
    const QString block = DeviceBlocks::of(failure.block).name();
    switch (failure.step) {
    case Failure::Step::Read:
        return tr("读取%1").arg(block);
    case Failure::Step::Write:
        return tr("写入%1").arg(block);
    case Failure::Step::Save:
        return tr("保存配置");
    case Failure::Step::Restart:
        return tr("重启设备");
    case Failure::Step::None:
        break;
    }
    return QString();
}

// Takes a plain int because Failure::code carries it that way: cause() passes the code on only for
// LineError, where it is a QModbusDevice::Error. Framework errors without a case here, such as
// TimeoutError, get the default text.
QString FleetFailureText::lineCause(int err)
{
    switch (err) {
    case QModbusDevice::ReadError:
        return tr("从串口读取应答时出错");
    case QModbusDevice::WriteError:
        return tr("向串口发送请求时出错");
    case QModbusDevice::ConnectionError:
        return tr("串口未连接（已关闭，或USB转串口线被拔出）");
    case QModbusDevice::ConfigurationError:
        return tr("无法按所选参数设置串口");
    case QModbusDevice::ReplyAbortedError:
        return tr("请求被中止（串口已关闭或重新打开）");
    default:
        return tr("未知错误");
    }
}

QString FleetFailureText::cause(const Failure &failure)
{
    switch (failure.why) {
    case Failure::Why::NoAnswer:
        return tr("发送%1次均无应答").arg(failure.attempts);
    case Failure::Why::Exception:
        // A code of 0 means that no exception number is known, so the sentence leaves the number
        // out.
        if (failure.code != 0)
            return tr("设备以Modbus异常应答拒绝（异常码%1）").arg(failure.code);
        return tr("设备以Modbus异常应答拒绝");
    case Failure::Why::WrongEcho:
        return tr("设备的应答没有确认这次写入（回显与请求不符）");
    case Failure::Why::BadAnswer:
        return tr("设备的应答与请求不符");
    case Failure::Why::NoValidBlock:
        return tr("%1次应答均不是完整有效的数据").arg(failure.attempts);
    case Failure::Why::LineError:
        // The code is shown next to its meaning: ReadError, which is 1, gives "串口错误1，从串口读取应答时出错".
        return tr("串口错误%1，%2").arg(failure.code).arg(lineCause(failure.code));
    case Failure::Why::PortRefused:
        return tr("端口没有接受请求");
    case Failure::Why::NotEnded:
        return tr("%1秒内没有结束").arg(failure.seconds);
    // These never need a cause: text() gives the first four a sentence of their own and returns
    // early on None. A new Why value needs a case either here or there, or the text ends after the
    // colon.
    case Failure::Why::NoInterface:
    case Failure::Why::ReadBackDiffers:
    case Failure::Why::Inconsistent:
    case Failure::Why::AllModulesId:
    case Failure::Why::None:
        break;
    }
    return QString();
}

QString FleetFailureText::parts(const QList<Failure::Part> &list)
{
    QStringList names;
    for (const Failure::Part &part : list) {
        const QString name = DeviceBlocks::of(part.block).name();
        // part.index counts from 0 and is shown from 1: index 1 of count 3 reads "2/3" after the
        // block's name. A block that goes out in one part is named without numbers.
        names << (part.count == 1 ? name : tr("%1 %2/%3").arg(name).arg(part.index + 1).arg(part.count));
    }
    return names.join(tr("、"));
}

QString FleetFailureText::stored(const Failure &failure)
{
    QStringList text;
    if (!failure.stored.isEmpty())
        text << tr("已写入：%1").arg(parts(failure.stored));
    // Over Ethernet the other blocks went out at the same time; only their answers are missing.
    if (!failure.notStored.isEmpty())
        text << (failure.unconfirmed ? tr("未确认：%1") : tr("未写入：%1")).arg(parts(failure.notStored));
    // Tested before the save state is added, so that with both lists empty the text says that
    // nothing was written, even when a save was asked for.
    if (text.isEmpty())
        text << tr("未写入任何配置");
    // The save is mentioned only if the run asked for one; otherwise "未保存" would read like a
    // further failure.
    if (failure.saveAsked)
        text << (failure.saved ? tr("已保存") : tr("未保存"));
    return text.join(tr("；"));
}

QString FleetFailureText::text(const Failure &failure)
{
    QString text;
    switch (failure.why) {
    case Failure::Why::None:
        return QString();
    case Failure::Why::NoInterface:
        text = tr("设备没有%1，无法写入").arg(DeviceBlocks::of(failure.block).name());
        break;
    case Failure::Why::ReadBackDiffers: {
        QStringList fields;
        for (const FieldChange &change : failure.differs) {
            const QString path = change.block + QLatin1Char('.') + change.field;
            // In these changes after is the value written and before the one read back, hence the
            // order of the arguments. A secret field is named without either value. The strings go
            // into one arg() call, so a "%1" inside a value is not taken for a placeholder.
            fields << (change.secret ? tr("%1读回的值不同").arg(path)
                                     : tr("%1写入%2，读回%3")
                                           .arg(path, ProfileDiff::shown(change, change.after, false),
                                                ProfileDiff::shown(change, change.before, false)));
        }
        text = tr("读回的配置与写入的不同：%1").arg(fields.join(tr("；")));
        break;
    }
    case Failure::Why::Inconsistent:
        text = tr("设备的应答不一致，可能另有主机以它的名义应答（%1）").arg(failure.detail);
        if (failure.nothingSent)
            text += tr("；未向它发送任何请求");
        break;
    case Failure::Why::AllModulesId:
        text = tr("这是所有设备共用的ID，不是某一台设备的ID：未发送任何请求");
        break;
    // All remaining causes take the form "step：cause", for which step() needs failure.step and,
    // for a read or write, failure.block.
    default:
        text = tr("%1：%2").arg(step(failure), cause(failure));
        break;
    }
    // Added after any of the sentences above, since what the module now holds matters whatever the
    // cause was.
    if (failure.halfWritten)
        text += tr("；") + stored(failure);
    return text;
}
