// SPDX-License-Identifier: Apache-2.0
#include "ui/mqttpage.h"

#include "confdevlog.h"
#include "prj/profile/profilecodec.h"
#include "ui/comboitems.h"
#include "ui/secretfield.h"
#include "ui_confdevui.h"

#include <QSignalBlocker>

namespace {

// Moves the MQTT block between a Profile and the form's inputs: show fills them, take checks them
// and writes them back, and clear and unclear blank and restore them when there is no value to
// show. The server type decides which login fields count, the general ones for 0 or the cloud ones
// for 1, and typeChanged and pubModeChanged adapt the visible inputs to the two combos. Secrets
// pass through SecretField both ways, since their fields show dots and not the text.
const char *const logTag = "ui_confDev";

} // namespace

MqttPage::MqttPage(Ui::ConfDevUI *form)
    : BlockPage(form, DeviceBlocks::Mqtt)
{
    // The types are values of the items: show looks them up with findData and take reads
    // currentData, so neither depends on the order of the list.
    ComboItems::setValues(ui->cbxMqttType, { 0, 1 });
    // A secret read or imported shows as dots of a fixed count, not of its length.
    SecretField::attach(ui->ltxMqttPassword);
    SecretField::attach(ui->ltxMqttAliyunDeviceSecret);
    // The modules take no subscribe topic from the tool.
    ui->labMqttSub->hide();
    ui->ltxMqttSubSubject->hide();
    // The interval row comes and goes with the publish mode; the rows below it stay where they are.
    for (QWidget *w :
         { static_cast<QWidget *>(ui->labMinOrAutoSpacePub), static_cast<QWidget *>(ui->dsbMinOrAutoSpaceSendSec) }) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
}

QList<QWidget *> MqttPage::inputs() const
{
    return { ui->grbMqtt };
}

QVector<BlockPage::Field> MqttPage::fields() const
{
    // Pairs each member of the block with its input and its label. The login fields of both types
    // are listed, whichever is chosen.
    return { { "enable", ui->cboEnMqtt, ui->labMqttEn },
             { "pubMode", ui->cbxMqttSubType, ui->labMqttPubModel },
             { "pubIntervalSec", ui->dsbMinOrAutoSpaceSendSec, ui->labMinOrAutoSpacePub },
             { "pubTopic", ui->ltxMqttPubSubject, ui->labMqttPub },
             { "subTopic", ui->ltxMqttSubSubject, ui->labMqttSub },
             { "type", ui->cbxMqttType, ui->labMqttServerAddr_2 },
             { "serverAddr", ui->ltxMqttServerAddr, ui->labMqttServerAddr },
             { "serverPort", ui->sbxMqttServerPort, ui->labMqttServerPort },
             { "userName", ui->ltxMqttUserName, ui->labMqttUserName },
             { "password", ui->ltxMqttPassword, ui->labMqttPassword },
             { "clientId", ui->ltxMqttClient, ui->labMqttSubject_3 },
             { "productKey", ui->ltxMqttAliyunProductKey, ui->labMqttServerAddr_3 },
             { "deviceName", ui->ltxMqttAliyunDeviceName, ui->labMqttServerPort_2 },
             { "deviceSecret", ui->ltxMqttAliyunDeviceSecret, ui->labMqttUserName_2 } };
}

void MqttPage::show(const Profile &profile)
{
    // A copy, because a profile that keeps a secret does not bring its value: the one now in the
    // field is put in instead. This has to happen before the fields are rewritten below.
    MQTT_CONF_V1 conf = profile.mqtt;
    if (profile.keepPassword)
        conf.password = SecretField::secret(ui->ltxMqttPassword);
    if (profile.keepDeviceSecret)
        conf.deviceSecret = SecretField::secret(ui->ltxMqttAliyunDeviceSecret);
    ui->cboEnMqtt->setChecked(conf.enable);
    // Unlike the type, the publish mode is the position in its combo; take reads it back the same
    // way.
    ui->cbxMqttSubType->setCurrentIndex(conf.pubMode);
    ui->dsbMinOrAutoSpaceSendSec->setValue(conf.pubIntervalSec);
    ui->ltxMqttPubSubject->setText(conf.pubTopic);
    // The field is hidden but still carries the value, so that take returns the subscribe topic it
    // was shown.
    ui->ltxMqttSubSubject->setText(conf.subTopic);
    // A type outside the list leaves the combo without an item.
    ui->cbxMqttType->setCurrentIndex(ui->cbxMqttType->findData(conf.type));
    ui->ltxMqttServerAddr->setText(conf.serverAddr);
    ui->sbxMqttServerPort->setValue(conf.serverPort);
    // Fills the login fields of the block's type and empties the other type's, so no values of a
    // module shown before remain there.
    if (conf.type == 0) {
        ui->ltxMqttUserName->setText(conf.userName);
        SecretField::show(ui->ltxMqttPassword, conf.password);
        ui->ltxMqttClient->setText(conf.clientId);
        ui->ltxMqttAliyunProductKey->clear();
        ui->ltxMqttAliyunDeviceName->clear();
        ui->ltxMqttAliyunDeviceSecret->clear();
    } else if (conf.type == 1) {
        ui->ltxMqttUserName->clear();
        ui->ltxMqttPassword->clear();
        ui->ltxMqttClient->clear();
        ui->ltxMqttAliyunProductKey->setText(conf.productKey);
        ui->ltxMqttAliyunDeviceName->setText(conf.deviceName);
        SecretField::show(ui->ltxMqttAliyunDeviceSecret, conf.deviceSecret);
    }
}

QStringList MqttPage::take(Profile *profile) const
{
    // The address is required only while MQTT is on. Blanks alone count as empty, but the text is
    // stored as typed. Both checks return before the profile is touched.
    if (ui->cboEnMqtt->isChecked() && ui->ltxMqttServerAddr->text().trimmed().isEmpty()) {
        CDLOG_WARN(logTag) << "mqtt on without server address.";
        return { tr("MQTT功能已打开，但“服务器地址”为空。请填写服务器地址后再写入。") };
    }
    // Checked even with MQTT off, since the topic is written to the profile all the same.
    if (!ProfileCodec::publishTopicFaults(ui->ltxMqttPubSubject->text()).isEmpty()) {
        CDLOG_WARN(logTag) << "mqtt publish topic with a wildcard.";
        return { tr("“MQTT发布主题”中有通配符“+”或“#”，通配符只能用于订阅。请修改发布主题后再写入。") };
    }
    // Starts from the defaults and fills only the chosen type's login fields, so text left in the
    // other type's fields does not get into the profile.
    MQTT_CONF_V1 m;
    m.enable = ui->cboEnMqtt->isChecked();
    m.pubMode = ui->cbxMqttSubType->currentIndex();
    m.pubIntervalSec = float(ui->dsbMinOrAutoSpaceSendSec->value());
    m.pubTopic = ui->ltxMqttPubSubject->text();
    m.subTopic = ui->ltxMqttSubSubject->text();
    m.serverAddr = ui->ltxMqttServerAddr->text();
    m.serverPort = quint16(ui->sbxMqttServerPort->value());
    const QVariant typeData = ui->cbxMqttType->currentData();
    // Without an item the data is invalid and toInt would give 0, the general type. With -1
    // neither branch below runs and m keeps its default type.
    const int type = typeData.isValid() ? typeData.toInt() : -1;
    if (type == 0) {
        m.type = 0;
        m.userName = ui->ltxMqttUserName->text();
        m.password = SecretField::secret(ui->ltxMqttPassword);
        m.clientId = ui->ltxMqttClient->text();
    } else if (type == 1) {
        m.type = 1;
        m.productKey = ui->ltxMqttAliyunProductKey->text();
        m.deviceName = ui->ltxMqttAliyunDeviceName->text();
        m.deviceSecret = SecretField::secret(ui->ltxMqttAliyunDeviceSecret);
    }
    profile->mqtt = m;
    // The secrets are now in the block itself, so the profile no longer asks to keep those of the
    // fields.
    profile->keepPassword = false;
    profile->keepDeviceSecret = false;
    return {};
}

void MqttPage::clear()
{
    ui->cboEnMqtt->setChecked(false);
    for (QComboBox *box : { ui->cbxMqttSubType, ui->cbxMqttType }) {
        // Without an item the change handlers would report an undefined type.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(-1);
    }
    // A spin box cannot be emptied like a line edit; unclear undoes these two calls.
    blankSpin(ui->dsbMinOrAutoSpaceSendSec);
    blankSpin(ui->sbxMqttServerPort);
    for (QLineEdit *edit : { ui->ltxMqttPubSubject, ui->ltxMqttSubSubject, ui->ltxMqttServerAddr, ui->ltxMqttUserName,
                             ui->ltxMqttPassword, ui->ltxMqttClient, ui->ltxMqttAliyunProductKey,
                             ui->ltxMqttAliyunDeviceName, ui->ltxMqttAliyunDeviceSecret })
        edit->clear();
}

void MqttPage::unclear()
{
    // Only the spin boxes need this: the other inputs were just emptied and take new values as
    // they are.
    unblankSpin(ui->dsbMinOrAutoSpaceSendSec);
    unblankSpin(ui->sbxMqttServerPort);
}

bool MqttPage::typeChanged(const QString &text)
{
    // Compares the translated text, so the combo's items have to read the same in the window's
    // language. The stacked pages are 0 for the general login and 1 for the cloud's; any other
    // text, the empty one included, leaves the page and returns false.
    if (text == tr("通用"))
        ui->stackedWidget_mqtt->setCurrentIndex(0);
    else if (text == tr("阿里云"))
        ui->stackedWidget_mqtt->setCurrentIndex(1);
    else
        return false;
    return true;
}

bool MqttPage::pubModeChanged(const QString &text)
{
    // One interval field serves two modes, as the fixed period or as the shortest gap between two
    // publications, so its label changes with the mode. Publishing on request needs no interval.
    // An unknown text changes nothing and returns false.
    if (text == tr("询问时发送")) {
        ui->labMinOrAutoSpacePub->hide();
        ui->dsbMinOrAutoSpaceSendSec->hide();
    } else if (text == tr("定时发送")) {
        ui->labMinOrAutoSpacePub->setText(tr("定时发送间隔时间（s）"));
        ui->labMinOrAutoSpacePub->show();
        ui->dsbMinOrAutoSpaceSendSec->show();
    } else if (text == tr("数据变动时发送")) {
        ui->labMinOrAutoSpacePub->setText(tr("最小发送间隔时间（s）"));
        ui->labMinOrAutoSpacePub->show();
        ui->dsbMinOrAutoSpaceSendSec->show();
    } else {
        return false;
    }
    return true;
}
