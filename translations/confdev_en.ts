<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>BlockReader</name>
    <message>
        <source>unknown field</source>
        <translation>unknown field</translation>
    </message>
    <message>
        <source>%1 is not a whole number</source>
        <translation>%1 is not a whole number</translation>
    </message>
    <message>
        <source>%1 is not one of %2</source>
        <translation>%1 is not one of %2</translation>
    </message>
    <message>
        <source>%1 is outside %2..%3</source>
        <translation>%1 is outside %2..%3</translation>
    </message>
    <message>
        <source>%1 is not true or false</source>
        <translation>%1 is not true or false</translation>
    </message>
    <message>
        <source>%1 is not an IPv4 address</source>
        <translation>%1 is not an IPv4 address</translation>
    </message>
    <message>
        <source>is not a text</source>
        <translation>is not a text</translation>
    </message>
    <message>
        <source>%1 is not a text</source>
        <translation>%1 is not a text</translation>
    </message>
    <message>
        <source>%1 is not a number</source>
        <translation>%1 is not a number</translation>
    </message>
    <message>
        <source>%1 is outside 0.1..9999999</source>
        <translation>%1 is outside 0.1..9999999</translation>
    </message>
    <message>
        <source>%1 has more than one decimal</source>
        <translation>%1 has more than one decimal</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>missing</translation>
    </message>
    <message>
        <source>%1 cannot be stored exactly; the nearest value the module stores is %2</source>
        <translation>%1 cannot be stored exactly; the nearest value the module stores is %2</translation>
    </message>
</context>
<context>
    <name>ConfDevMenus</name>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>导出设备配置…</source>
        <translation>Export module configuration…</translation>
    </message>
    <message>
        <source>导入配置…</source>
        <translation>Import configuration…</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>批量配置…</source>
        <translation>Batch configuration…</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>通信配置工具 V%1

使用 Qt %2 构建。

许可证：Apache License 2.0</source>
        <translation>Communication Configuration Tool V%1

Built with Qt %2.

Licence: Apache License 2.0</translation>
    </message>
    <message>
        <source>视图(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>打开日志文件夹</source>
        <translation>Open log folder</translation>
    </message>
    <message>
        <source>写日志文件</source>
        <translation>Write log file</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>无法打开日志文件夹%1。</source>
        <translation>Cannot open the log folder %1.</translation>
    </message>
    <message>
        <source>无法更改日志文件夹%1中的标记文件“1”。</source>
        <translation>Cannot change the marker file “1” in the log folder %1.</translation>
    </message>
    <message>
        <source>下次启动本工具时开始写日志文件，文件位于%1。</source>
        <translation>From its next start the tool writes its log file, in %1.</translation>
    </message>
    <message>
        <source>下次启动本工具起不再写日志文件。</source>
        <translation>From its next start the tool writes no log file.</translation>
    </message>
    <message>
        <source>导出设备列表…</source>
        <translation>Export module list…</translation>
    </message>
    <message>
        <source>搜索串口设备…</source>
        <translation>Scan serial line…</translation>
    </message>
    <message>
        <source>重新连接上次的设备</source>
        <translation>Reconnect to the last module</translation>
    </message>
</context>
<context>
    <name>ConfDevUI</name>
    <message>
        <source>通信配置工具 V3.041</source>
        <translation>Communication Configuration Tool V3.041</translation>
    </message>
    <message>
        <source>串口通信协议</source>
        <translation>Serial protocol</translation>
    </message>
    <message>
        <source>MODBUS-RTU</source>
        <translation>MODBUS-RTU</translation>
    </message>
    <message>
        <source>QV-ASCII</source>
        <translation>QV-ASCII</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>2400</source>
        <translation>2400</translation>
    </message>
    <message>
        <source>4800</source>
        <translation>4800</translation>
    </message>
    <message>
        <source>9600</source>
        <translation>9600</translation>
    </message>
    <message>
        <source>19200</source>
        <translation>19200</translation>
    </message>
    <message>
        <source>38400</source>
        <translation>38400</translation>
    </message>
    <message>
        <source>57600</source>
        <translation>57600</translation>
    </message>
    <message>
        <source>115200</source>
        <translation>115200</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>校验位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>None</translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Module address</translation>
    </message>
    <message>
        <source>ASCII自动发送</source>
        <translation>ASCII auto send</translation>
    </message>
    <message>
        <source>不自动发送</source>
        <translation>No auto send</translation>
    </message>
    <message>
        <source>自动发送</source>
        <translation>Auto send</translation>
    </message>
    <message>
        <source>自动发送间隔时间（ms）</source>
        <translation>Auto send interval (ms)</translation>
    </message>
    <message>
        <source>写入串口配置</source>
        <translation>Write serial settings</translation>
    </message>
    <message>
        <source>网络通信协议</source>
        <translation>Network protocol</translation>
    </message>
    <message>
        <source>MODBUS-TCP</source>
        <translation>MODBUS-TCP</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>On</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>子网掩码</source>
        <translation>Subnet mask</translation>
    </message>
    <message>
        <source>网关</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>DNS1</source>
        <translation>DNS1</translation>
    </message>
    <message>
        <source>DNS2</source>
        <translation>DNS2</translation>
    </message>
    <message>
        <source>写入网络配置</source>
        <translation>Write network settings</translation>
    </message>
    <message>
        <source>CAN通信协议</source>
        <translation>CAN protocol</translation>
    </message>
    <message>
        <source>QV-CAN V1</source>
        <translation>QV-CAN V1</translation>
    </message>
    <message>
        <source>CAN地址</source>
        <translation>CAN address</translation>
    </message>
    <message>
        <source>CAN波特率</source>
        <translation>CAN bit rate</translation>
    </message>
    <message>
        <source>1M</source>
        <translation>1M</translation>
    </message>
    <message>
        <source>800K</source>
        <translation>800K</translation>
    </message>
    <message>
        <source>500K</source>
        <translation>500K</translation>
    </message>
    <message>
        <source>250K</source>
        <translation>250K</translation>
    </message>
    <message>
        <source>125K</source>
        <translation>125K</translation>
    </message>
    <message>
        <source>100K</source>
        <translation>100K</translation>
    </message>
    <message>
        <source>50K</source>
        <translation>50K</translation>
    </message>
    <message>
        <source>20K</source>
        <translation>20K</translation>
    </message>
    <message>
        <source>10K</source>
        <translation>10K</translation>
    </message>
    <message>
        <source>写入CAN配置</source>
        <translation>Write CAN settings</translation>
    </message>
    <message>
        <source>配置提示</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>选择连接接口</source>
        <translation>Choose interface</translation>
    </message>
    <message>
        <source>连接设备</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>搜索以太网设备</source>
        <translation>Search Ethernet</translation>
    </message>
    <message>
        <source>读配置状态</source>
        <translation>Read settings</translation>
    </message>
    <message>
        <source>重启设备</source>
        <translation>Restart module</translation>
    </message>
    <message>
        <source>载入默认参数</source>
        <translation>Load factory defaults</translation>
    </message>
    <message>
        <source>MQTT配置</source>
        <translation>MQTT settings</translation>
    </message>
    <message>
        <source>MQTT功能</source>
        <translation>MQTT</translation>
    </message>
    <message>
        <source>主题发布模式</source>
        <translation>Publish mode</translation>
    </message>
    <message>
        <source>数据变动时发送</source>
        <translation>On change</translation>
    </message>
    <message>
        <source>定时发送</source>
        <translation>Periodic</translation>
    </message>
    <message>
        <source>询问时发送</source>
        <translation>On request</translation>
    </message>
    <message>
        <source>最小/自动发送间隔时间（s）</source>
        <translation>Minimum/periodic interval (s)</translation>
    </message>
    <message>
        <source>MQTT发布主题（上传采集数据）</source>
        <translation>Publish topic (measured data)</translation>
    </message>
    <message>
        <source>MQTT订阅主题（接收输出设定）</source>
        <translation>Subscribe topic (output settings)</translation>
    </message>
    <message>
        <source>服务器类型</source>
        <translation>Server type</translation>
    </message>
    <message>
        <source>通用</source>
        <translation>Generic</translation>
    </message>
    <message>
        <source>阿里云</source>
        <translation>Alibaba Cloud</translation>
    </message>
    <message>
        <source>服务器地址</source>
        <translation>Server address</translation>
    </message>
    <message>
        <source>服务器端口</source>
        <translation>Server port</translation>
    </message>
    <message>
        <source>匿名登录时，用户名、密码不填</source>
        <translation>For an anonymous login leave
user name and password empty</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>ClientID(非必填）</source>
        <translation>Client ID (optional)</translation>
    </message>
    <message>
        <source>ProductKey</source>
        <translation>Product key</translation>
    </message>
    <message>
        <source>DeviceName</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>DeviceSecret</source>
        <translation>Device secret</translation>
    </message>
    <message>
        <source>写入MQTT配置</source>
        <translation>Write MQTT settings</translation>
    </message>
    <message>
        <source>已选择接口-以太网</source>
        <translation>Interface: Ethernet</translation>
    </message>
    <message>
        <source>已选择接口</source>
        <translation>Interface: </translation>
    </message>
    <message>
        <source> 地址</source>
        <translation> address </translation>
    </message>
    <message>
        <source>断开连接</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>关闭配置接口</source>
        <translation>Interface closed</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>请先选择使用的接口并连接设备。</source>
        <translation>Choose an interface and connect to the module first.</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>没有通过网络搜索到设备,请检查以下项目。

 1: 设备上电后通常需3~8秒才能连接网络。

 2: 检查网线是否连接好。设备连接到交换机，路由器等设备后网口灯会点亮。

 3: 确保配置软件所在的计算机和设备处于同一网络。

 4: 确保设备供电电压符合设备要求。

 5: 使用计算机用网线直接设备时，计算机可能需要配置为静态IP地址。

 </source>
        <translation>No module was found on the network. Please check:

 1: After power-up a module usually needs 3 to 8 seconds to join the network.

 2: The network cable is plugged in. The port light of the module is lit once it is connected to a switch, router or the like.

 3: The computer running this tool and the module are on the same network.

 4: The supply voltage meets the requirements of the module.

 5: With a cable straight from the computer to the module, the computer may need a static IP address.

 </translation>
    </message>
    <message>
        <source>uuid</source>
        <translation>uuid</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>串口地址</source>
        <translation>Serial addr.</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>网口当前地址</source>
        <translation>Configured IP</translation>
    </message>
    <message>
        <source>网络通信数据错误%1_%2，连接可能已断开。</source>
        <translation>Network data error %1_%2; the connection may be lost.</translation>
    </message>
    <message>
        <source>串口通信错误,请检查以下项目。

 1: 确认串口号是否正确。

 2: 确认波特率、停止位、校验位、设备地址 是否正确。 

 3: 一个RS485线路上只能接1个相同地址的模块,接多个模块时地址必须不同。

 4: 确保设备供电电压符合设备要求。

 </source>
        <translation>Serial communication error. Please check:

 1: The serial port is the right one.

 2: Baud rate, stop bits, parity and module address are right. 

 3: Only one module with a given address may be on an RS-485 line; several modules need different addresses.

 4: The supply voltage meets the requirements of the module.

 </translation>
    </message>
    <message>
        <source>串口通信错误%1_%2，连接可能已断开。</source>
        <translation>Serial communication error %1_%2; the connection may be lost.</translation>
    </message>
    <message>
        <source>当前设备信息为空。</source>
        <translation>No module information yet.</translation>
    </message>
    <message>
        <source>IP地址格式错误</source>
        <translation>The IP address is malformed</translation>
    </message>
    <message>
        <source>子网掩码格式错误</source>
        <translation>The subnet mask is malformed</translation>
    </message>
    <message>
        <source>网关格式错误</source>
        <translation>The gateway is malformed</translation>
    </message>
    <message>
        <source>DNS1格式错误</source>
        <translation>DNS1 is malformed</translation>
    </message>
    <message>
        <source>DNS2格式错误</source>
        <translation>DNS2 is malformed</translation>
    </message>
    <message>
        <source>网络配置</source>
        <translation>Network settings</translation>
    </message>
    <message>
        <source>未定义类型</source>
        <translation>Undefined type</translation>
    </message>
    <message>
        <source>定时发送间隔时间（s）</source>
        <translation>Periodic interval (s)</translation>
    </message>
    <message>
        <source>最小发送间隔时间（s）</source>
        <translation>Minimum interval (s)</translation>
    </message>
    <message>
        <source>通信配置工具 V%1</source>
        <translation>Communication Configuration Tool V%1</translation>
    </message>
    <message>
        <source>已将配置文件载入窗口，尚未写入设备</source>
        <translation>The profile is loaded into the form; nothing has been written to the module yet</translation>
    </message>
    <message>
        <source>设备命令</source>
        <translation>module command</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>data</translation>
    </message>
    <message>
        <source>读取%1</source>
        <translation>reading the %1</translation>
    </message>
    <message>
        <source>写入%1</source>
        <translation>writing the %1</translation>
    </message>
    <message>
        <source>原因：设备已应答，但拒绝了%1（Modbus异常应答）：该设备没有这一配置，连接正常。请确认设备型号是否支持此功能。</source>
        <translation>Cause: the module answered but refused %1 (Modbus exception): it does not have these settings, and the connection is fine. Check whether this module model has the function.</translation>
    </message>
    <message>
        <source>原因：设备信息的标识不对，应答的不是本工具支持的设备。请确认连接的设备型号。</source>
        <translation>Cause: the module data does not carry the expected identification; the module that answered is not one this tool supports. Check the model of the connected module.</translation>
    </message>
    <message>
        <source>原因：%1失败（错误%2）。请检查网线后重新搜索设备。</source>
        <translation>Cause: %1 failed (error %2). Check the network cable, then search for modules again.</translation>
    </message>
    <message>
        <source>原因：%1时设备没有在规定时间内应答。请检查接线、波特率、校验位和设备地址。</source>
        <translation>Cause: the module did not answer in time while %1. Check the wiring, baud rate, parity and module address.</translation>
    </message>
    <message>
        <source>原因：%1时发生未知错误（错误%2）。请断开后重新连接设备。</source>
        <translation>Cause: an unknown error occurred while %1 (error %2). Disconnect, then connect to the module again.</translation>
    </message>
    <message>
        <source>正在搜索以太网设备…</source>
        <translation>Searching for Ethernet modules…</translation>
    </message>
    <message>
        <source>MQTT功能已打开，但“服务器地址”为空。请填写服务器地址后再写入。</source>
        <translation>MQTT is switched on but “Server address” is empty. Fill in the server address, then write again.</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>第一步：点击“选择连接接口”，选择串口或以太网；然后点击“连接设备”。</source>
        <translation>First step: click “Choose interface” and pick a serial port or Ethernet; then click “Connect”.</translation>
    </message>
    <message>
        <source>选择串口或以太网（Alt+I）</source>
        <translation>Choose a serial port or Ethernet (Alt+I)</translation>
    </message>
    <message>
        <source>连接或断开（Alt+L）</source>
        <translation>Connect or disconnect (Alt+L)</translation>
    </message>
    <message>
        <source>原因：设备的应答与%1的请求不符（地址或数量不对）。请检查线路后重试。</source>
        <translation>Cause: the module&apos;s answer did not fit the request for %1 (wrong address or count). Check the line, then try again.</translation>
    </message>
    <message>
        <source>原因：设备的应答没有确认%1（回显的地址或数量与请求不符），配置可能没有写入。请检查线路后重新写入。</source>
        <translation>Cause: the module&apos;s answer did not confirm %1 (the echoed address or count differs from the request); the settings may not have been written. Check the line, then write again.</translation>
    </message>
    <message>
        <source>本次连接：串口%1，波特率%2，%3，停止位%4，设备地址%5，每次请求等待应答%6 ms。</source>
        <translation>This connection: serial port %1, %2 baud, %3, %4 stop bit(s), module address %5; each request waited %6 ms for its answer.</translation>
    </message>
    <message>
        <source>串口%1已断开（例如USB转串口线被拔出），连接已关闭。请检查连接后重新连接设备。</source>
        <translation>Serial port %1 is gone (for example, the USB serial adapter was unplugged); the connection is closed. Check the connection, then connect to the module again.</translation>
    </message>
    <message>
        <source>写入串口配置(&amp;U)</source>
        <translation>Write &amp;serial settings</translation>
    </message>
    <message>
        <source>写入网络配置(&amp;N)</source>
        <translation>Write &amp;network settings</translation>
    </message>
    <message>
        <source>写入CAN配置(&amp;C)</source>
        <translation>Write &amp;CAN settings</translation>
    </message>
    <message>
        <source>写入MQTT配置(&amp;M)</source>
        <translation>Write &amp;MQTT settings</translation>
    </message>
    <message>
        <source>搜索以太网设备(&amp;E)</source>
        <translation>S&amp;earch Ethernet</translation>
    </message>
    <message>
        <source>读配置状态(&amp;R)</source>
        <translation>&amp;Read settings</translation>
    </message>
    <message>
        <source>重启设备(&amp;B)</source>
        <translation>Rest&amp;art module</translation>
    </message>
    <message>
        <source>载入默认参数(&amp;D)</source>
        <translation>Load factory &amp;defaults</translation>
    </message>
    <message>
        <source>筛选：设备ID、型号、MAC或IP地址</source>
        <translation>Filter: module ID, model, MAC or IP address</translation>
    </message>
    <message>
        <source>设备正忙，请稍后再试</source>
        <translation>The module is busy; please try again shortly</translation>
    </message>
    <message>
        <source>网口在用地址</source>
        <translation>IP in use</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>已载入默认参数：窗口中已是默认参数，没有改动</source>
        <translation>Factory defaults loaded: the form already held them, nothing changed</translation>
    </message>
    <message>
        <source>已载入默认参数，尚未写入设备：%1</source>
        <translation>Factory defaults loaded, not yet written to the module: %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Module ID</translation>
    </message>
    <message>
        <source>用出厂默认参数填写窗口中的串口、网口和CAN配置，不写入设备</source>
        <translation>Fill the form&apos;s serial, network and CAN settings with the factory values; nothing is written to the module</translation>
    </message>
    <message>
        <source>原因：%1。请检查串口线后重新连接设备。</source>
        <translation>Cause: %1. Check the serial cable, then connect again.</translation>
    </message>
    <message>
        <source>原因：%1。请检查连接后重新连接设备。</source>
        <translation>Cause: %1. Check the connection, then connect again.</translation>
    </message>
    <message>
        <source>原因：%1。请在“选择连接接口”中检查波特率、校验位和停止位。</source>
        <translation>Cause: %1. Check the baud rate, parity and stop bits under “Choose interface”.</translation>
    </message>
    <message>
        <source>原因：%1：%2。请重新连接设备后再试。</source>
        <translation>Cause: %1: %2. Connect again, then try once more.</translation>
    </message>
    <message>
        <source>设备即将重启，请稍后重新连接：%1</source>
        <translation>The module is restarting; connect again in a moment: %1</translation>
    </message>
    <message>
        <source>不使用设置文件：%1</source>
        <translation>Settings file not used: %1</translation>
    </message>
    <message>
        <source>串口参数</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>“MQTT发布主题”中有通配符“+”或“#”，通配符只能用于订阅。请修改发布主题后再写入。</source>
        <translation>“Publish topic” holds a wildcard, “+” or “#”, which only a subscription may use. Change the publish topic, then write again.</translation>
    </message>
</context>
<context>
    <name>DevReadStatus</name>
    <message>
        <source>%1台设备的配置未读取完整,缺少的配置在列表中标为&quot;未读取&quot;</source>
        <translation>%1 module(s) were not read completely; the missing settings read &quot;Not read&quot; in the list</translation>
    </message>
    <message>
        <source>未读取到%1，相应的配置区已清空并禁用。</source>
        <translation>%1 could not be read; those groups are cleared and disabled.</translation>
    </message>
</context>
<context>
    <name>DeviceBlocks</name>
    <message>
        <source>设备信息</source>
        <translation>module data</translation>
    </message>
    <message>
        <source>串口配置</source>
        <translation>serial port settings</translation>
    </message>
    <message>
        <source>CAN口配置</source>
        <translation>CAN port settings</translation>
    </message>
    <message>
        <source>网口配置</source>
        <translation>Ethernet settings</translation>
    </message>
    <message>
        <source>MQTT配置</source>
        <translation>MQTT settings</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>
已连接设备：%1</source>
        <translation>
Connected to the module: %1</translation>
    </message>
    <message>
        <source>串口设备地址</source>
        <translation>serial address</translation>
    </message>
    <message>
        <source>获取到设备串口配置信息：%1</source>
        <translation>Read the serial settings of the module: %1</translation>
    </message>
    <message>
        <source>写入串口配置成功：%1,重启设备后新配置生效</source>
        <translation>Serial settings written: %1; they take effect when the module restarts</translation>
    </message>
    <message>
        <source>CAN节点地址</source>
        <translation>CAN node address</translation>
    </message>
    <message>
        <source>获取到设备CAN口配置信息：%1</source>
        <translation>Read the CAN settings of the module: %1</translation>
    </message>
    <message>
        <source>写入CAN口配置成功：%1,重启设备后新配置生效</source>
        <translation>CAN settings written: %1; they take effect when the module restarts</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>获取到设备网口配置信息：%1</source>
        <translation>Read the network settings of the module: %1</translation>
    </message>
    <message>
        <source>写入网口配置成功：%1,重启设备后新配置生效</source>
        <translation>Network settings written: %1; they take effect when the module restarts</translation>
    </message>
    <message>
        <source>MQTT客户端ID</source>
        <translation>MQTT client id</translation>
    </message>
    <message>
        <source>MQTT设备名称</source>
        <translation>MQTT device name</translation>
    </message>
    <message>
        <source>获取到设备MQTT配置信息：%1</source>
        <translation>Read the MQTT settings of the module: %1</translation>
    </message>
    <message>
        <source>写入MQTT配置成功：%1,重启设备后新配置生效</source>
        <translation>MQTT settings written: %1; they take effect when the module restarts</translation>
    </message>
</context>
<context>
    <name>DeviceList</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制设备ID</source>
        <translation>Copy module ID</translation>
    </message>
    <message>
        <source>重启设备</source>
        <translation>Restart module</translation>
    </message>
    <message>
        <source>导出设备配置…</source>
        <translation>Export module configuration…</translation>
    </message>
    <message>
        <source>导出设备列表</source>
        <translation>Export module list</translation>
    </message>
    <message>
        <source>CSV文件 (*.csv);;所有文件 (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>导出设备列表失败：%1</source>
        <translation>Exporting the module list failed: %1</translation>
    </message>
</context>
<context>
    <name>DeviceSession</name>
    <message>
        <source>not read completely: %1</source>
        <translation>not read completely: %1</translation>
    </message>
    <message>
        <source>no answer within %1 s of the restart</source>
        <translation>no answer within %1 s of the restart</translation>
    </message>
</context>
<context>
    <name>DeviceTableModel</name>
    <message>
        <source>未读取: %1</source>
        <translation>Not read: %1</translation>
    </message>
    <message>
        <source>未读取完整</source>
        <translation>Incomplete</translation>
    </message>
    <message>
        <source>IP地址冲突：另有设备正在使用%1</source>
        <translation>Address conflict: another module is using %1</translation>
    </message>
    <message>
        <source>IP冲突</source>
        <translation>IP conflict</translation>
    </message>
    <message>
        <source>重启后IP地址冲突：另有设备也配置了%1</source>
        <translation>Address conflict after restart: another module is also configured with %1</translation>
    </message>
    <message>
        <source>重启后IP冲突</source>
        <translation>Restart conflict</translation>
    </message>
    <message>
        <source>应答不一致，读到的配置不可信：%1</source>
        <translation>Answers inconsistently, the settings read cannot be trusted: %1</translation>
    </message>
    <message>
        <source>应答不一致</source>
        <translation>Inconsistent</translation>
    </message>
    <message>
        <source>设备正在重启</source>
        <translation>The module is restarting</translation>
    </message>
    <message>
        <source>正在重启</source>
        <translation>Restarting</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>未读取</source>
        <translation>Not read</translation>
    </message>
</context>
<context>
    <name>DialogBatchConf</name>
    <message>
        <source>批量配置</source>
        <translation>Batch configuration</translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Module ID</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>新地址</source>
        <translation>New address</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>写入的配置</source>
        <translation>Blocks to write</translation>
    </message>
    <message>
        <source>串口配置</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>网口配置</source>
        <translation>Ethernet port</translation>
    </message>
    <message>
        <source>CAN口配置</source>
        <translation>CAN port</translation>
    </message>
    <message>
        <source>MQTT配置</source>
        <translation>MQTT</translation>
    </message>
    <message>
        <source>使用窗口中的当前配置</source>
        <translation>Use the values in the main window</translation>
    </message>
    <message>
        <source>使用配置文件</source>
        <translation>Use a profile file</translation>
    </message>
    <message>
        <source>选择文件…</source>
        <translation>Choose file…</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>保持各设备的地址</source>
        <translation>Keep each module&apos;s address</translation>
    </message>
    <message>
        <source>从起始地址依次分配</source>
        <translation>Assign consecutive addresses from</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>未读取</source>
        <translation>Not read</translation>
    </message>
    <message>
        <source>请输入起始IP地址，例如 192.168.1.50</source>
        <translation>Enter the first IP address, for example 192.168.1.50</translation>
    </message>
    <message>
        <source>选择配置文件</source>
        <translation>Choose profile</translation>
    </message>
    <message>
        <source>配置文件 (*.json);;所有文件 (*)</source>
        <translation>Profiles (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>请先选择配置文件</source>
        <translation>Choose a profile file first</translation>
    </message>
    <message>
        <source>配置文件有误：%1</source>
        <translation>The profile is not valid: %1</translation>
    </message>
    <message>
        <source>请至少勾选一台设备</source>
        <translation>Tick at least one module</translation>
    </message>
    <message>
        <source>请至少勾选一项配置</source>
        <translation>Tick at least one block</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>未完成</source>
        <translation>Not done</translation>
    </message>
    <message>
        <source>已取消。</source>
        <translation>Cancelled. </translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>设备正忙，请稍后再试</source>
        <translation>The modules are busy; please try again shortly</translation>
    </message>
    <message>
        <source>网口地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>重试失败的设备</source>
        <translation>Retry the failed</translation>
    </message>
    <message>
        <source>保存结果…</source>
        <translation>Save results…</translation>
    </message>
    <message>
        <source>%1（未勾选）</source>
        <translation>%1 (not ticked)</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>重启失败：%1</source>
        <translation>Restart failed: %1</translation>
    </message>
    <message>
        <source>未完成：运行在它得到结果之前结束（已取消，或连接已关闭）</source>
        <translation>Not done: the run ended before it had a result (cancelled, or the connection closed)</translation>
    </message>
    <message>
        <source>批量配置结束：成功%1台，失败%2台，未完成%3台。</source>
        <translation>Batch configuration ended: %1 done, %2 failed, %3 not done.</translation>
    </message>
    <message>
        <source>跳过的设备：%1</source>
        <translation>Skipped modules: %1</translation>
    </message>
    <message>
        <source>新配置在设备重启后生效。</source>
        <translation>The modules take the new settings when they restart.</translation>
    </message>
    <message>
        <source>现在重启写入成功的%1台设备吗？</source>
        <translation>Restart the %1 module(s) written now?</translation>
    </message>
    <message>
        <source>批量重启结束：已重启%1台，失败%2台。</source>
        <translation>Batch restart ended: %1 restarted, %2 failed.</translation>
    </message>
    <message>
        <source>保存结果</source>
        <translation>Save results</translation>
    </message>
    <message>
        <source>CSV文件 (*.csv);;JSON文件 (*.json)</source>
        <translation>CSV files (*.csv);;JSON files (*.json)</translation>
    </message>
    <message>
        <source>保存结果失败：%1</source>
        <translation>Saving the results failed: %1</translation>
    </message>
    <message>
        <source>已配置：%1
正在使用：%2</source>
        <translation>Configured: %1
In use: %2</translation>
    </message>
    <message>
        <source>成功，已重启</source>
        <translation>Done, restarted</translation>
    </message>
    <message>
        <source>成功，重启失败</source>
        <translation>Done, restart failed</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>已跳过</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>串口设备地址、CAN节点地址、MQTT客户端ID和设备名称保持各设备自己的值。</source>
        <translation>Each module keeps its own serial address, CAN node address, MQTT client id and device name.</translation>
    </message>
    <message>
        <source>新配置与网段中的设备冲突，没有发送任何配置：

%1

请换一个起始地址，或先修改这些设备的配置。</source>
        <translation>The new settings collide with modules of the segment; nothing was sent:

%1

Choose another first address, or change those modules&apos; settings first.</translation>
    </message>
    <message>
        <source>勾选的设备都无法保持它们自己的设置：%1</source>
        <translation>None of the ticked modules can keep its own settings: %1</translation>
    </message>
    <message>
        <source>跳过%1台（%2未读取）。</source>
        <translation>%1 skipped (%2 not read).</translation>
    </message>
    <message>
        <source>筛选：设备ID、型号、MAC、IP地址或结果</source>
        <translation>Filter: module ID, model, MAC, IP address or result</translation>
    </message>
    <message>
        <source>只显示失败的设备</source>
        <translation>Failed modules only</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Tick all</translation>
    </message>
    <message>
        <source>全不选</source>
        <translation>Tick none</translation>
    </message>
    <message>
        <source>勾选列表中显示的全部设备</source>
        <translation>Tick every module the list shows</translation>
    </message>
    <message>
        <source>取消勾选列表中显示的全部设备</source>
        <translation>Untick every module the list shows</translation>
    </message>
    <message>
        <source>%1台勾选的设备缺少勾选的配置，运行时不会写入这些设备：%2</source>
        <translation>Ticked modules that lack a block ticked: %1; the run will not write them: %2</translation>
    </message>
    <message>
        <source>缺少%1</source>
        <translation>No %1</translation>
    </message>
</context>
<context>
    <name>DialogChoseConnPort</name>
    <message>
        <source>选择连接的接口</source>
        <translation>Choose the interface</translation>
    </message>
    <message>
        <source>使用串口配置</source>
        <translation>Use a serial port</translation>
    </message>
    <message>
        <source>使用以太网接口配置</source>
        <translation>Use Ethernet</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>600</source>
        <translation>600</translation>
    </message>
    <message>
        <source>1200</source>
        <translation>1200</translation>
    </message>
    <message>
        <source>2400</source>
        <translation>2400</translation>
    </message>
    <message>
        <source>4800</source>
        <translation>4800</translation>
    </message>
    <message>
        <source>9600</source>
        <translation>9600</translation>
    </message>
    <message>
        <source>19200</source>
        <translation>19200</translation>
    </message>
    <message>
        <source>38400</source>
        <translation>38400</translation>
    </message>
    <message>
        <source>57600</source>
        <translation>57600</translation>
    </message>
    <message>
        <source>115200</source>
        <translation>115200</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>校验位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>None</translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Module address</translation>
    </message>
    <message>
        <source>载入默认参数</source>
        <translation>Default line settings</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>载入默认参数(&amp;D)</source>
        <translation>&amp;Default line settings</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>连接参数恢复为默认值：9600，无校验，1位停止位，设备地址1</source>
        <translation>Set the line back to 9600 baud, no parity, 1 stop bit, module address 1</translation>
    </message>
    <message>
        <source>设备重启后使用新的串口参数：波特率%1，%2，停止位%3，设备地址%4。

下次连接时使用这些参数吗？</source>
        <translation>After its restart the module uses the new serial settings: %1 baud, %2, %3 stop bits, module address %4.

Use these settings for the next connection?</translation>
    </message>
    <message>
        <source>串口参数</source>
        <translation>Serial settings</translation>
    </message>
    <message>
        <source>使用新参数</source>
        <translation>Use new settings</translation>
    </message>
    <message>
        <source>使用所有网卡</source>
        <translation>Use every adapter</translation>
    </message>
    <message>
        <source>只使用勾选的网卡</source>
        <translation>Use only the adapters ticked</translation>
    </message>
    <message>
        <source>网卡</source>
        <translation>Adapter</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>子网掩码</source>
        <translation>Subnet mask</translation>
    </message>
</context>
<context>
    <name>DialogReplace</name>
    <message>
        <source>替换设备：%1</source>
        <translation>Replace module: %1</translation>
    </message>
    <message>
        <source>变更记录</source>
        <translation>Change journal</translation>
    </message>
    <message>
        <source>备份文件夹</source>
        <translation>Backup folder</translation>
    </message>
    <message>
        <source>站点文件</source>
        <translation>Site file</translation>
    </message>
    <message>
        <source>浏览…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>新设备不是出厂设置时也替换</source>
        <translation>Replace even when the new module is not at its factory settings</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>新设备：</source>
        <translation>New module:</translation>
    </message>
    <message>
        <source>原配置来自：</source>
        <translation>Configuration from:</translation>
    </message>
    <message>
        <source>文件：</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>故障设备：</source>
        <translation>Failed module:</translation>
    </message>
    <message>
        <source>选择备份文件夹</source>
        <translation>Choose the backup folder</translation>
    </message>
    <message>
        <source>选择站点文件</source>
        <translation>Choose the site file</translation>
    </message>
    <message>
        <source>站点文件 (*.json)</source>
        <translation>Site files (*.json)</translation>
    </message>
    <message>
        <source>请选择或输入故障设备的ID（24位十六进制数字）</source>
        <translation>Choose or type the failed module&apos;s id (24 hexadecimal digits)</translation>
    </message>
    <message>
        <source>无法读取故障设备的配置：%1</source>
        <translation>The failed module&apos;s configuration cannot be read: %1</translation>
    </message>
    <message>
        <source>不能替换：</source>
        <translation>Cannot replace:</translation>
    </message>
    <message>
        <source>新设备将写入：</source>
        <translation>The new module will be written:</translation>
    </message>
    <message>
        <source>%1.%2：%3 → %4</source>
        <translation>%1.%2: %3 → %4</translation>
    </message>
    <message>
        <source>新设备已是故障设备的配置。</source>
        <translation>The new module holds the failed module&apos;s configuration already.</translation>
    </message>
    <message>
        <source>说明：</source>
        <translation>Notes:</translation>
    </message>
    <message>
        <source>更新站点文件</source>
        <translation>Update the site file</translation>
    </message>
    <message>
        <source>站点文件%1中仍是故障设备%2。改为新设备%3吗？文件的其余内容不变。</source>
        <translation>Site file %1 still names the failed module %2. Name the new module %3 instead? Nothing else in the file changes.</translation>
    </message>
    <message>
        <source>站点文件已更新：%1，%2 改为 %3</source>
        <translation>Site file updated: %1, %2 is now %3</translation>
    </message>
    <message>
        <source>站点文件没有更新：%1</source>
        <translation>The site file was not updated: %1</translation>
    </message>
    <message>
        <source>%1.%2：（已更改）</source>
        <translation>%1.%2: (changed)</translation>
    </message>
</context>
<context>
    <name>DialogReport</name>
    <message>
        <source>生成交接报告</source>
        <translation>Handover report</translation>
    </message>
    <message>
        <source>不选时包括记录中的全部设备</source>
        <translation>None: every module on record</translation>
    </message>
    <message>
        <source>浏览…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>只含此时间以后的变更：</source>
        <translation>Only the changes since:</translation>
    </message>
    <message>
        <source>生成…</source>
        <translation>Generate…</translation>
    </message>
    <message>
        <source>站点文件：</source>
        <translation>Site file:</translation>
    </message>
    <message>
        <source>选择站点文件</source>
        <translation>Choose the site file</translation>
    </message>
    <message>
        <source>站点文件 (*.json)</source>
        <translation>Site files (*.json)</translation>
    </message>
    <message>
        <source>保存交接报告</source>
        <translation>Save the handover report</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf);;网页 (*.html)</source>
        <translation>PDF files (*.pdf);;Web pages (*.html)</translation>
    </message>
    <message>
        <source>交接报告没有生成：%1</source>
        <translation>The handover report was not made: %1</translation>
    </message>
    <message>
        <source>交接报告已生成：%1（%2台设备，已配置%3台，已验证%4台，失败%5台）</source>
        <translation>Handover report made: %1 (%2 modules, %3 configured, %4 verified, %5 failed)</translation>
    </message>
</context>
<context>
    <name>DialogSerialScan</name>
    <message>
        <source>搜索串口设备</source>
        <translation>Scan serial line</translation>
    </message>
    <message>
        <source>正在读取找到的设备的配置…</source>
        <translation>Reading the settings of the modules found…</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>None</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>校验位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>地址与范围，用逗号分隔，例如1-247、1,17,200或5-9,20</source>
        <translation>Addresses and ranges, separated by commas, e.g. 1-247, 1,17,200 or 5-9,20</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Module addresses</translation>
    </message>
    <message>
        <source>找到第一台设备后停止</source>
        <translation>Stop at the first module found</translation>
    </message>
    <message>
        <source>每个地址先发送ASCII转RTU命令（较慢）</source>
        <translation>Send the ASCII-to-RTU switch to each address first (slower)</translation>
    </message>
    <message>
        <source>适用于仍使用ASCII协议的设备。每个地址多用命令在线路上的时间、20毫秒和设备切换所需的300毫秒，9600波特率下约0.4秒：地址1-247每种串口参数约95秒，不发送时约6秒。</source>
        <translation>For modules that still speak the ASCII protocol. Each address then also takes the command on the line, 20 ms and the 300 ms the module needs to switch, about 0.4 s at 9600 baud: addresses 1-247 take about 95 s for each line setting, about 6 s without the switch.</translation>
    </message>
    <message>
        <source>已找到%1台设备</source>
        <translation>%1 modules found</translation>
    </message>
    <message>
        <source>开始搜索</source>
        <translation>Start scan</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>请至少选择一种波特率。</source>
        <translation>Choose at least one baud rate.</translation>
    </message>
    <message>
        <source>请至少选择一种校验位。</source>
        <translation>Choose at least one parity.</translation>
    </message>
    <message>
        <source>请至少选择一种停止位。</source>
        <translation>Choose at least one number of stop bits.</translation>
    </message>
    <message>
        <source>设备地址“%1”无效：请填写1到247之间的地址或范围，例如1-247或1,17,200。</source>
        <translation>Module address &quot;%1&quot; is not valid: give addresses or ranges from 1 to 247, e.g. 1-247 or 1,17,200.</translation>
    </message>
    <message>
        <source>请选择串口。</source>
        <translation>Choose a serial port.</translation>
    </message>
    <message>
        <source>设备正忙，请稍后再试</source>
        <translation>The modules are busy; please try again shortly</translation>
    </message>
    <message>
        <source>%1：地址 %2 / %3</source>
        <translation>%1: address %2 / %3</translation>
    </message>
    <message>
        <source>地址 %1，%2，%3，%4</source>
        <translation>Address %1, %2, %3, %4</translation>
    </message>
    <message>
        <source>已取消搜索，找到%1台设备。</source>
        <translation>Scan cancelled, %1 modules found.</translation>
    </message>
    <message>
        <source>搜索完成，找到%1台设备。</source>
        <translation>Scan complete, %1 modules found.</translation>
    </message>
    <message>
        <source>搜索未能全部完成，找到%1台设备。</source>
        <translation>Scan not completed, %1 modules found.</translation>
    </message>
    <message>
        <source>线路噪声：已忽略%1字节</source>
        <translation>line noise: %1 bytes ignored</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1线路噪声：已忽略%2字节。</source>
        <translation>%1 Line noise: %2 bytes ignored.</translation>
    </message>
    <message>
        <source>正在读取找到的设备的配置 %1/%2</source>
        <translation>Reading the settings of the modules found %1/%2</translation>
    </message>
    <message>
        <source>共%1次探测，预计%2（找到的设备另需读取配置的时间）</source>
        <translation>%1 probes, %2 (reading the modules found takes longer)</translation>
    </message>
    <message>
        <source>约%1秒</source>
        <translation>about %1 s</translation>
    </message>
    <message>
        <source>约%1分%2秒</source>
        <translation>about %1 min %2 s</translation>
    </message>
    <message>
        <source>约%1小时%2分</source>
        <translation>about %1 h %2 min</translation>
    </message>
    <message>
        <source>以太网连接</source>
        <translation>Ethernet connection</translation>
    </message>
    <message>
        <source>串口%1的连接</source>
        <translation>connection on serial port %1</translation>
    </message>
    <message>
        <source>搜索前要关闭当前的%1，列表中的设备也会清空。

关闭连接并开始搜索吗？</source>
        <translation>The scan first closes the %1, and the list of modules is emptied.

Close the connection and scan?</translation>
    </message>
    <message>
        <source>关闭连接并搜索</source>
        <translation>Close and scan</translation>
    </message>
    <message>
        <source>剩余%1</source>
        <translation>%1 left</translation>
    </message>
</context>
<context>
    <name>EditGuard</name>
    <message>
        <source>已修改，尚未写入设备</source>
        <translation>Changed, not yet written to the module</translation>
    </message>
    <message>
        <source>未写入的修改</source>
        <translation>Unwritten changes</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>放弃修改</source>
        <translation>Discard changes</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>有修改尚未写入设备：%1</source>
        <translation>Changes not yet written to the module: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1（未显示）</source>
        <translation>%1 (not shown)</translation>
    </message>
    <message>
        <source>窗口中未显示的修改：%1</source>
        <translation>Changes the window does not show: %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>设备%1（%2）有修改尚未写入设备：
%3

写入这些修改，还是放弃？</source>
        <translation>Module %1 (%2) has changes not yet written to it:
%3

Write these changes, or discard them?</translation>
    </message>
</context>
<context>
    <name>FleetEngine</name>
    <message>
        <source>%1: the port refused the request</source>
        <translation>%1: the port refused the request</translation>
    </message>
    <message>
        <source>%1: no answer after %2 attempts</source>
        <translation>%1: no answer after %2 attempts</translation>
    </message>
    <message>
        <source>no valid block after %1 attempts</source>
        <translation>no valid block after %1 attempts</translation>
    </message>
    <message>
        <source>the module answered with an exception</source>
        <translation>the module answered with an exception</translation>
    </message>
    <message>
        <source>read-back differs: %1</source>
        <translation>read-back differs: %1</translation>
    </message>
    <message>
        <source>%1: the module has no %2</source>
        <translation>%1: the module has no %2</translation>
    </message>
    <message>
        <source>nothing sent</source>
        <translation>nothing sent</translation>
    </message>
    <message>
        <source>%1: not ended within %2 s</source>
        <translation>%1: not ended within %2 s</translation>
    </message>
    <message>
        <source>answers inconsistently: %1</source>
        <translation>answers inconsistently: %1</translation>
    </message>
    <message>
        <source>line error %1: the answer could not be read from the line</source>
        <translation>line error %1: the answer could not be read from the line</translation>
    </message>
    <message>
        <source>line error %1: the request could not be written to the line</source>
        <translation>line error %1: the request could not be written to the line</translation>
    </message>
    <message>
        <source>line error %1: the line is not connected (closed, or its adapter unplugged)</source>
        <translation>line error %1: the line is not connected (closed, or its adapter unplugged)</translation>
    </message>
    <message>
        <source>line error %1: the line settings could not be applied</source>
        <translation>line error %1: the line settings could not be applied</translation>
    </message>
    <message>
        <source>wrong echo: the module&apos;s answer did not confirm this write</source>
        <translation>wrong echo: the module&apos;s answer did not confirm this write</translation>
    </message>
    <message>
        <source>the module&apos;s answer did not fit the request</source>
        <translation>the module&apos;s answer did not fit the request</translation>
    </message>
    <message>
        <source>line error %1: reply aborted, the line was closed or reopened while the request was on it</source>
        <translation>line error %1: reply aborted, the line was closed or reopened while the request was on it</translation>
    </message>
    <message>
        <source>line error %1: unknown error</source>
        <translation>line error %1: unknown error</translation>
    </message>
    <message>
        <source>nothing stored</source>
        <translation>nothing stored</translation>
    </message>
    <message>
        <source>stored: %1</source>
        <translation>stored: %1</translation>
    </message>
    <message>
        <source>not stored: %1</source>
        <translation>not stored: %1</translation>
    </message>
    <message>
        <source>not confirmed: %1</source>
        <translation>not confirmed: %1</translation>
    </message>
    <message>
        <source>saved</source>
        <translation>saved</translation>
    </message>
    <message>
        <source>not saved</source>
        <translation>not saved</translation>
    </message>
    <message>
        <source>device read: the answer is no device data block of these modules</source>
        <translation>device read: the answer is no device data block of these modules</translation>
    </message>
    <message>
        <source>device read: the module answered with an exception</source>
        <translation>device read: the module answered with an exception</translation>
    </message>
    <message>
        <source>cannot open %1 at %2</source>
        <translation>cannot open %1 at %2</translation>
    </message>
    <message>
        <source>the all-modules id names no module: nothing sent</source>
        <translation>the all-modules id names no module: nothing sent</translation>
    </message>
    <message>
        <source>no module with this id answered the search</source>
        <translation>no module with this id answered the search</translation>
    </message>
    <message>
        <source>a field left to the module holds what cannot be written back: %1</source>
        <translation>a field left to the module holds what cannot be written back: %1</translation>
    </message>
</context>
<context>
    <name>FleetFailureText</name>
    <message>
        <source>读取%1</source>
        <translation>Reading the %1</translation>
    </message>
    <message>
        <source>写入%1</source>
        <translation>Writing the %1</translation>
    </message>
    <message>
        <source>保存配置</source>
        <translation>Saving the settings</translation>
    </message>
    <message>
        <source>重启设备</source>
        <translation>Restarting the module</translation>
    </message>
    <message>
        <source>从串口读取应答时出错</source>
        <translation>reading the answer from the serial port failed</translation>
    </message>
    <message>
        <source>向串口发送请求时出错</source>
        <translation>sending the request on the serial port failed</translation>
    </message>
    <message>
        <source>串口未连接（已关闭，或USB转串口线被拔出）</source>
        <translation>the serial port is not connected (closed, or its USB serial adapter unplugged)</translation>
    </message>
    <message>
        <source>无法按所选参数设置串口</source>
        <translation>the serial port cannot be set to the chosen parameters</translation>
    </message>
    <message>
        <source>请求被中止（串口已关闭或重新打开）</source>
        <translation>the request was aborted (the serial port was closed or opened again)</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>发送%1次均无应答</source>
        <translation>no answer after %1 sends</translation>
    </message>
    <message>
        <source>设备以Modbus异常应答拒绝（异常码%1）</source>
        <translation>the module refused with a Modbus exception (code %1)</translation>
    </message>
    <message>
        <source>设备以Modbus异常应答拒绝</source>
        <translation>the module refused with a Modbus exception</translation>
    </message>
    <message>
        <source>设备的应答没有确认这次写入（回显与请求不符）</source>
        <translation>the module&apos;s answer did not confirm the write (its echo differs from the request)</translation>
    </message>
    <message>
        <source>设备的应答与请求不符</source>
        <translation>the module&apos;s answer did not fit the request</translation>
    </message>
    <message>
        <source>%1次应答均不是完整有效的数据</source>
        <translation>no whole valid block in %1 answers</translation>
    </message>
    <message>
        <source>串口错误%1，%2</source>
        <translation>serial error %1, %2</translation>
    </message>
    <message>
        <source>端口没有接受请求</source>
        <translation>the port did not take the request</translation>
    </message>
    <message>
        <source>%1秒内没有结束</source>
        <translation>not ended within %1 s</translation>
    </message>
    <message>
        <source>%1 %2/%3</source>
        <translation>%1 %2/%3</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>未写入任何配置</source>
        <translation>nothing stored</translation>
    </message>
    <message>
        <source>已写入：%1</source>
        <translation>stored: %1</translation>
    </message>
    <message>
        <source>未确认：%1</source>
        <translation>not confirmed: %1</translation>
    </message>
    <message>
        <source>未写入：%1</source>
        <translation>not stored: %1</translation>
    </message>
    <message>
        <source>已保存</source>
        <translation>saved</translation>
    </message>
    <message>
        <source>未保存</source>
        <translation>not saved</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>设备没有%1，无法写入</source>
        <translation>The module has no %1 to write</translation>
    </message>
    <message>
        <source>%1读回的值不同</source>
        <translation>%1 read back otherwise</translation>
    </message>
    <message>
        <source>%1写入%2，读回%3</source>
        <translation>%1: wrote %2, read %3</translation>
    </message>
    <message>
        <source>读回的配置与写入的不同：%1</source>
        <translation>The settings read back differ from those written: %1</translation>
    </message>
    <message>
        <source>设备的应答不一致，可能另有主机以它的名义应答（%1）</source>
        <translation>The module&apos;s answers are inconsistent; another host may answer in its name (%1)</translation>
    </message>
    <message>
        <source>；未向它发送任何请求</source>
        <translation>; nothing was sent to it</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>这是所有设备共用的ID，不是某一台设备的ID：未发送任何请求</source>
        <translation>This is the id every module takes as its own, no single module&apos;s id: nothing sent</translation>
    </message>
</context>
<context>
    <name>HandoverReport</name>
    <message>
        <source>%1.%2 为 %3，站点文件要求 %4</source>
        <translation>%1.%2 is %3, the site file gives %4</translation>
    </message>
    <message>
        <source>%1 与站点文件不符：%2</source>
        <translation>%1 differs from the site file: %2</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>静态地址 %1 同时配置给了 %2</source>
        <translation>Static address %1 is configured on %2</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1: no journal</source>
        <translation>%1: no journal</translation>
    </message>
</context>
<context>
    <name>IpRange</name>
    <message>
        <source>eth.mask: %1 is not a subnet mask</source>
        <translation>eth.mask: %1 is not a subnet mask</translation>
    </message>
    <message>
        <source>--ip-from: %1 is the network address of %2</source>
        <translation>--ip-from: %1 is the network address of %2</translation>
    </message>
    <message>
        <source>--ip-from: %1 modules from %2 reach the broadcast address %3 of %4</source>
        <translation>--ip-from: %1 modules from %2 reach the broadcast address %3 of %4</translation>
    </message>
    <message>
        <source>--ip-from: %1 modules from %2 need addresses beyond %3, outside %4</source>
        <translation>--ip-from: %1 modules from %2 need addresses beyond %3, outside %4</translation>
    </message>
</context>
<context>
    <name>Journal</name>
    <message>
        <source>cannot keep a write-ahead log</source>
        <translation>cannot keep a write-ahead log</translation>
    </message>
    <message>
        <source>made by a newer program (journal version %1, this program writes %2)</source>
        <translation>made by a newer program (journal version %1, this program writes %2)</translation>
    </message>
    <message>
        <source>is not a confdev journal</source>
        <translation>is not a confdev journal</translation>
    </message>
    <message>
        <source>the configuration of %1 on record cannot be read: %2</source>
        <translation>the configuration of %1 on record cannot be read: %2</translation>
    </message>
    <message>
        <source>the journal is not open</source>
        <translation>the journal is not open</translation>
    </message>
    <message>
        <source>no event %1</source>
        <translation>no event %1</translation>
    </message>
    <message>
        <source>the configuration of %1 after event %2 is not known</source>
        <translation>the configuration of %1 after event %2 is not known</translation>
    </message>
    <message>
        <source>no configuration of %1 on record</source>
        <translation>no configuration of %1 on record</translation>
    </message>
</context>
<context>
    <name>JournalView</name>
    <message>
        <source>（已更改）</source>
        <translation>(changed)</translation>
    </message>
    <message>
        <source>变更记录：%1</source>
        <translation>Change journal: %1</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>字段</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>之前</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>之后</source>
        <translation>After</translation>
    </message>
    <message>
        <source>恢复到此版本</source>
        <translation>Restore this version</translation>
    </message>
    <message>
        <source>还没有变更记录：%1</source>
        <translation>Nothing on record yet: %1</translation>
    </message>
    <message>
        <source>%1 的变更记录：%2 条，记录文件 %3</source>
        <translation>Changes of %1: %2 events, journal %3</translation>
    </message>
    <message>
        <source>无法读取变更记录：%1</source>
        <translation>The change journal cannot be read: %1</translation>
    </message>
    <message>
        <source>失败：%1</source>
        <translation>Failed: %1</translation>
    </message>
    <message>
        <source>已验证</source>
        <translation>Verified</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>无法读取此版本的配置：%1</source>
        <translation>The configuration of this version cannot be read: %1</translation>
    </message>
    <message>
        <source>设备%1不在设备列表中：请先连接并搜索到它。</source>
        <translation>Module %1 is not in the module list: connect and search for it first.</translation>
    </message>
    <message>
        <source>%1.%2：%3 → %4</source>
        <translation>%1.%2: %3 → %4</translation>
    </message>
    <message>
        <source>%1的配置已与%2之后的版本相同。</source>
        <translation>%1 holds the configuration after %2 already.</translation>
    </message>
    <message>
        <source>将把%1恢复到%2之后的配置，改动：

%3</source>
        <translation>%1 will be brought back to its configuration after %2, changing:

%3</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>%1与%2之后的不同，但不在记录中：设备保留现有的值。</source>
        <translation>%1 differs from the one after %2, but is not on record: the module keeps the one it holds.</translation>
    </message>
</context>
<context>
    <name>LineScanner</name>
    <message>
        <source>cannot open %1</source>
        <translation>cannot open %1</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>cannot send the ASCII-to-RTU switch on %1</source>
        <translation>cannot send the ASCII-to-RTU switch on %1</translation>
    </message>
    <message>
        <source>the line %1 failed</source>
        <translation>the line %1 failed</translation>
    </message>
</context>
<context>
    <name>ModbusPortForUdpBroadcast</name>
    <message>
        <source>answers come from %1 and from %2</source>
        <translation>answers come from %1 and from %2</translation>
    </message>
</context>
<context>
    <name>ModuleName</name>
    <message>
        <source>地址%1</source>
        <translation>address %1</translation>
    </message>
    <message>
        <source>地址未读取</source>
        <translation>address not read</translation>
    </message>
    <message>
        <source>%1  ID %2  %3</source>
        <translation>%1  ID %2  %3</translation>
    </message>
    <message>
        <source>未选择设备</source>
        <translation>No module selected</translation>
    </message>
</context>
<context>
    <name>MqttCheckPanel</name>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>客户端ID：%1</source>
        <translation>client id: %1</translation>
    </message>
    <message>
        <source>%1（QoS %2）</source>
        <translation>%1 (QoS %2)</translation>
    </message>
    <message>
        <source>连接已关闭</source>
        <translation>connection closed</translation>
    </message>
    <message>
        <source>MQTT连接检查</source>
        <translation>MQTT connection check</translation>
    </message>
    <message>
        <source>测试MQTT连接</source>
        <translation>Test MQTT connection</translation>
    </message>
    <message>
        <source>步骤</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>用时</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>等待设备上线</source>
        <translation>Wait for the module</translation>
    </message>
    <message>
        <source>以设备身份连接…</source>
        <translation>Connect as the module…</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>窗口中尚未写入的值</source>
        <translation>the values in the window, not written yet</translation>
    </message>
    <message>
        <source>设备的配置</source>
        <translation>the module&apos;s settings</translation>
    </message>
    <message>
        <source>阿里云只接受设备本身的登录。以设备身份连接时，检查期间服务器会断开设备%1的连接，检查结束后设备自行重新连接。

不以设备身份连接时，只检查到TCP连接为止。</source>
        <translation>Alibaba Cloud accepts only the login of the module itself. Connected as the module, the check makes the server disconnect module %1 while it runs; the module connects again by itself afterwards.

Without connecting as the module, the check goes as far as the TCP connection.</translation>
    </message>
    <message>
        <source>以设备身份连接</source>
        <translation>Connect as the module</translation>
    </message>
    <message>
        <source>只检查网络连接</source>
        <translation>Check the network only</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>服务器拒绝了检查自己的客户端ID，把客户端ID与用户绑定的服务器都会这样。

以设备%1的身份（它的客户端ID）连接时，检查期间服务器会断开设备的连接，检查结束后设备自行重新连接。</source>
        <translation>The server refused the check&apos;s own client id, as every server that binds client ids to users does.

Connected as device %1 (with its client id), the check makes the server disconnect the device while it runs; the device connects again by itself afterwards.</translation>
    </message>
    <message>
        <source>无法检查：

%1</source>
        <translation>Cannot check:

%1</translation>
    </message>
    <message>
        <source>%1，%2：服务器%3:%4%5</source>
        <translation>%1, %2: server %3:%4%5</translation>
    </message>
    <message>
        <source>，以设备身份连接</source>
        <translation>, connected as the module</translation>
    </message>
    <message>
        <source>正在检查…</source>
        <translation>Checking…</translation>
    </message>
    <message>
        <source>（重启后%1）</source>
        <translation> (%1 after the restart)</translation>
    </message>
    <message>
        <source>%1收到</source>
        <translation>received at %1</translation>
    </message>
    <message>
        <source>正在等待设备发布数据，最长%1秒</source>
        <translation>waiting for the module to publish, at most %1 s</translation>
    </message>
    <message>
        <source>%1收到，订阅后%2，%3，%4字节：%5</source>
        <translation>received at %1, %2 after subscribing, %3, %4 bytes: %5</translation>
    </message>
    <message>
        <source>失败：%1。%2</source>
        <translation>Failed: %1. %2</translation>
    </message>
    <message>
        <source>设备已上线：%1收到它的首条数据。</source>
        <translation>The module is online: its first data came at %1.</translation>
    </message>
    <message>
        <source>服务器可以连通；阿里云的登录只能以设备身份检查。</source>
        <translation>The server can be reached; the Alibaba Cloud login can only be checked as the module.</translation>
    </message>
    <message>
        <source>全部步骤通过。</source>
        <translation>Every step passed.</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>检查已停止。</source>
        <translation>The check was stopped.</translation>
    </message>
    <message>
        <source>重启后的配置</source>
        <translation>the settings after the restart</translation>
    </message>
    <message>
        <source>设备%1已重启：“等待设备上线”等待它的首条数据。</source>
        <translation>Module %1 restarted: &quot;Wait for the module&quot; waits for its first data.</translation>
    </message>
    <message>
        <source>“测试MQTT连接”检查MQTT页上的值能否连上服务器；设备重启后，“等待设备上线”等待它的首条数据。</source>
        <translation>&quot;Test MQTT connection&quot; checks whether the values on the MQTT page reach the server; after a restart of the module, &quot;Wait for the module&quot; waits for its first data.</translation>
    </message>
</context>
<context>
    <name>MqttCheckText</name>
    <message>
        <source>解析服务器地址</source>
        <translation>Resolving the server name</translation>
    </message>
    <message>
        <source>建立TCP连接</source>
        <translation>Opening TCP</translation>
    </message>
    <message>
        <source>登录MQTT服务器</source>
        <translation>Logging in to the MQTT broker</translation>
    </message>
    <message>
        <source>订阅发布主题</source>
        <translation>Subscribing to the publish topic</translation>
    </message>
    <message>
        <source>等待设备发布数据</source>
        <translation>Waiting for the module to publish</translation>
    </message>
    <message>
        <source>断开连接</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>已接受</source>
        <translation>accepted</translation>
    </message>
    <message>
        <source>协议版本不被接受</source>
        <translation>unacceptable protocol version</translation>
    </message>
    <message>
        <source>客户端标识被拒绝</source>
        <translation>identifier rejected</translation>
    </message>
    <message>
        <source>服务器不可用</source>
        <translation>server unavailable</translation>
    </message>
    <message>
        <source>用户名或密码错误</source>
        <translation>bad user name or password</translation>
    </message>
    <message>
        <source>未授权</source>
        <translation>not authorised</translation>
    </message>
    <message>
        <source>被拒绝，代码%1</source>
        <translation>refused with code %1</translation>
    </message>
    <message>
        <source>无法解析服务器名称：%1</source>
        <translation>The name does not resolve: %1</translation>
    </message>
    <message>
        <source>连接被拒绝：该端口上没有服务</source>
        <translation>Connection refused: nothing listens on that port</translation>
    </message>
    <message>
        <source>无法到达服务器：%1</source>
        <translation>The broker&apos;s host cannot be reached: %1</translation>
    </message>
    <message>
        <source>域名解析无应答（超时）</source>
        <translation>No answer from the name service (time-out)</translation>
    </message>
    <message>
        <source>TCP连接无应答（超时）</source>
        <translation>No answer to the TCP connection (time-out)</translation>
    </message>
    <message>
        <source>登录无应答（超时）：TCP已连通，但没有MQTT服务器应答</source>
        <translation>No answer to the login (time-out): TCP is open, but no MQTT broker answers</translation>
    </message>
    <message>
        <source>订阅无应答（超时）</source>
        <translation>No answer to the subscription (time-out)</translation>
    </message>
    <message>
        <source>无应答（超时）</source>
        <translation>No answer (time-out)</translation>
    </message>
    <message>
        <source>服务器关闭了连接（%1）</source>
        <translation>The broker closed the connection (%1)</translation>
    </message>
    <message>
        <source>服务器拒绝登录：%1（CONNACK %2）</source>
        <translation>The broker refused the login: %1 (CONNACK %2)</translation>
    </message>
    <message>
        <source>服务器拒绝订阅%1</source>
        <translation>The broker refused the subscription to %1</translation>
    </message>
    <message>
        <source>%1秒内主题%2上没有数据发布（用户无权读取该主题时，服务器同样不转发任何数据）</source>
        <translation>No publication on %2 within %1 s (a broker also delivers nothing on a topic the user may not read)</translation>
    </message>
    <message>
        <source>网络错误：%1</source>
        <translation>Network error: %1</translation>
    </message>
    <message>
        <source>未执行：阿里云只接受设备本身登录，而登录会使设备断线</source>
        <translation>Not run: the cloud platform accepts only the module&apos;s own login, which would disconnect the module</translation>
    </message>
    <message>
        <source>未执行：以设备身份登录期间，服务器已断开设备</source>
        <translation>Not run: logged in as the module, which the broker has disconnected meanwhile</translation>
    </message>
    <message>
        <source>未执行：前面的步骤失败</source>
        <translation>Not run: an earlier step failed</translation>
    </message>
    <message>
        <source>服务器类型未定义</source>
        <translation>The server type is undefined</translation>
    </message>
    <message>
        <source>服务器地址为空，没有可连接的服务器</source>
        <translation>The server address is empty: there is no server to connect to</translation>
    </message>
    <message>
        <source>服务器端口为0</source>
        <translation>The server port is 0</translation>
    </message>
    <message>
        <source>MQTT发布主题为空，没有可订阅的主题</source>
        <translation>The MQTT publish topic is empty: there is no topic to subscribe to</translation>
    </message>
    <message>
        <source>ProductKey为空，无法生成设备的登录签名</source>
        <translation>The ProductKey is empty: the module&apos;s login cannot be signed</translation>
    </message>
    <message>
        <source>DeviceName为空，无法生成设备的登录签名</source>
        <translation>The DeviceName is empty: the module&apos;s login cannot be signed</translation>
    </message>
    <message>
        <source>DeviceSecret为空，无法生成设备的登录签名</source>
        <translation>The DeviceSecret is empty: the module&apos;s login cannot be signed</translation>
    </message>
</context>
<context>
    <name>PlanProblemText</name>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1是所有设备共用的ID，不是某一台设备的ID：写给它的配置会写到每一台设备。</source>
        <translation>%1 is the id every module takes as its own, no single module&apos;s: what is written to it would be written to every module.</translation>
    </message>
    <message>
        <source>设备%1没有要写入的配置。</source>
        <translation>Module %1 has nothing to write.</translation>
    </message>
    <message>
        <source>%1%2会同时分配给设备%3和设备%4，但它只能属于一台设备。</source>
        <translation>%1 %2 would be given to both module %3 and module %4, but it may belong to one module only.</translation>
    </message>
    <message>
        <source>设备%1正在使用这个地址</source>
        <translation>module %1 uses it now</translation>
    </message>
    <message>
        <source>设备%1已配置为这个地址</source>
        <translation>module %1 is configured with it</translation>
    </message>
    <message>
        <source>%1分配给设备%2，但%3。</source>
        <translation>%1 is given to module %2, but %3.</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>已跳过：%1未读取，无法保持它的%2</source>
        <translation>Skipped: its %1 was not read, so its own %2 cannot be kept</translation>
    </message>
    <message>
        <source>分配地址需要勾选网口配置</source>
        <translation>Assigning addresses needs the Ethernet port block ticked</translation>
    </message>
    <message>
        <source>网口配置打开了DHCP，设备不会使用分配的地址</source>
        <translation>The Ethernet settings have DHCP on: the modules would not use the addresses given</translation>
    </message>
    <message>
        <source>从%1起的%2个地址超出子网%3的范围，或含网络地址、广播地址</source>
        <translation>%2 addresses from %1 leave the subnet %3 or include its network or broadcast address</translation>
    </message>
</context>
<context>
    <name>PortBusyBox</name>
    <message>
        <source>以太网端口被占用</source>
        <translation>Ethernet port in use</translation>
    </message>
    <message>
        <source>本机UDP端口%1正被%2使用，未连接设备。

两个程序同时使用这个端口时，各自只能收到模块的一部分应答。请先关闭另一个程序，再连接设备。</source>
        <translation>UDP port %1 of this PC is in use by %2; nothing was connected.

Two programs on this port would each receive only part of the modules&apos; answers. Close the other program first, then connect again.</translation>
    </message>
    <message>
        <source>另一个程序</source>
        <translation>another program</translation>
    </message>
</context>
<context>
    <name>ProfileCodec</name>
    <message>
        <source>not a JSON object</source>
        <translation>not a JSON object</translation>
    </message>
    <message>
        <source>%1 is not &quot;%2&quot;</source>
        <translation>%1 is not &quot;%2&quot;</translation>
    </message>
    <message>
        <source>%1 is not supported (this program reads version %2)</source>
        <translation>%1 is not supported (this program reads version %2)</translation>
    </message>
    <message>
        <source>unknown field</source>
        <translation>unknown field</translation>
    </message>
    <message>
        <source>given more than once</source>
        <translation>given more than once</translation>
    </message>
    <message>
        <source>read back otherwise</source>
        <translation>read back otherwise</translation>
    </message>
    <message>
        <source>wrote %1, read %2</source>
        <translation>wrote %1, read %2</translation>
    </message>
    <message>
        <source>not JSON: %1 at line %2, column %3</source>
        <translation>not JSON: %1 at line %2, column %3</translation>
    </message>
    <message>
        <source>is longer than %1 characters</source>
        <translation>is longer than %1 characters</translation>
    </message>
    <message>
        <source>may hold only printable ASCII characters</source>
        <translation>may hold only printable ASCII characters</translation>
    </message>
    <message>
        <source>holds the wildcard %1, which only a subscription may</source>
        <translation>holds the wildcard %1, which only a subscription may</translation>
    </message>
</context>
<context>
    <name>ProfileTransfer</name>
    <message>
        <source>配置文件 (*.json);;所有文件 (*)</source>
        <translation>Profiles (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>导出设备配置</source>
        <translation>Export module configuration</translation>
    </message>
    <message>
        <source>该设备的MQTT配置含有密码或设备密钥。是否写入文件？
写入后文件只有当前用户可以读取。</source>
        <translation>The module&apos;s MQTT settings hold a password or a device secret. Write them into the file?
The file will then be readable by you alone.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>导出设备配置失败：%1</source>
        <translation>The configuration could not be exported: %1</translation>
    </message>
    <message>
        <source>导入配置</source>
        <translation>Import configuration</translation>
    </message>
    <message>
        <source>配置文件有误，未导入：
%1</source>
        <translation>The profile is not valid and was not imported:
%1</translation>
    </message>
</context>
<context>
    <name>ReplacementPlan</name>
    <message>
        <source>%1 cannot replace itself</source>
        <translation>%1 cannot replace itself</translation>
    </message>
    <message>
        <source>no configuration of %1 is known</source>
        <translation>no configuration of %1 is known</translation>
    </message>
    <message>
        <source>%1 still answers: a module is replaced once it has failed</source>
        <translation>%1 still answers: a module is replaced once it has failed</translation>
    </message>
    <message>
        <source>%1 has not been read</source>
        <translation>%1 has not been read</translation>
    </message>
    <message>
        <source>%1.%2 is %3, not %4</source>
        <translation>%1.%2 is %3, not %4</translation>
    </message>
    <message>
        <source>%1 more</source>
        <translation>%1 more</translation>
    </message>
    <message>
        <source>%1 is not at its factory settings: %2</source>
        <translation>%1 is not at its factory settings: %2</translation>
    </message>
    <message>
        <source>%1: %2 has no such block; not given</source>
        <translation>%1: %2 has no such block; not given</translation>
    </message>
    <message>
        <source>mqtt.password of %1 is not known: %2 keeps its own</source>
        <translation>mqtt.password of %1 is not known: %2 keeps its own</translation>
    </message>
    <message>
        <source>mqtt.deviceSecret of %1 is not known: %2 keeps its own</source>
        <translation>mqtt.deviceSecret of %1 is not known: %2 keeps its own</translation>
    </message>
    <message>
        <source>%1 is a %2, %3 a %4</source>
        <translation>%1 is a %2, %3 a %4</translation>
    </message>
    <message>
        <source>holds the configuration of %1, not of %2</source>
        <translation>holds the configuration of %1, not of %2</translation>
    </message>
    <message>
        <source>names no module %1</source>
        <translation>names no module %1</translation>
    </message>
</context>
<context>
    <name>ReportHtml</name>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>重启</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>命令行 %1</source>
        <translation>Command line %1</translation>
    </message>
    <message>
        <source>失败：%1</source>
        <translation>Failed: %1</translation>
    </message>
    <message>
        <source>已验证</source>
        <translation>Verified</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>接替 %1</source>
        <translation>Replaces %1</translation>
    </message>
    <message>
        <source>%1：已更改</source>
        <translation>%1: changed</translation>
    </message>
    <message>
        <source>%1：%2 → %3</source>
        <translation>%1: %2 → %3</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>地址 %1/%2</source>
        <translation>Address %1/%2</translation>
    </message>
    <message>
        <source>网关 %1</source>
        <translation>Gateway %1</translation>
    </message>
    <message>
        <source>DNS %1, %2</source>
        <translation>DNS %1, %2</translation>
    </message>
    <message>
        <source>在用 %1</source>
        <translation>In use %1</translation>
    </message>
    <message>
        <source>串口 %1 %2 8%3%4</source>
        <translation>Serial %1 %2 8%3%4</translation>
    </message>
    <message>
        <source>串口地址 %1</source>
        <translation>Serial address %1</translation>
    </message>
    <message>
        <source>CAN %1 kbit/s</source>
        <translation>CAN %1 kbit/s</translation>
    </message>
    <message>
        <source>CAN地址 %1</source>
        <translation>CAN address %1</translation>
    </message>
    <message>
        <source>未启用</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>发布 %1</source>
        <translation>Publish %1</translation>
    </message>
    <message>
        <source>订阅 %1</source>
        <translation>Subscribe %1</translation>
    </message>
    <message>
        <source>用户名 %1</source>
        <translation>User name %1</translation>
    </message>
    <message>
        <source>客户端ID %1</source>
        <translation>Client ID %1</translation>
    </message>
    <message>
        <source>产品 %1</source>
        <translation>Product %1</translation>
    </message>
    <message>
        <source>设备名 %1</source>
        <translation>Device name %1</translation>
    </message>
    <message>
        <source>交接报告</source>
        <translation>Handover report</translation>
    </message>
    <message>
        <source>交接报告：%1</source>
        <translation>Handover report: %1</translation>
    </message>
    <message>
        <source>自 %1 起的变更</source>
        <translation>Changes since %1</translation>
    </message>
    <message>
        <source>记录中的全部变更</source>
        <translation>Every change on record</translation>
    </message>
    <message>
        <source>生成时间：%1</source>
        <translation>Made %1</translation>
    </message>
    <message>
        <source>时间按 %1 计</source>
        <translation>Times in %1</translation>
    </message>
    <message>
        <source>概要</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Modules</translation>
    </message>
    <message>
        <source>已配置</source>
        <translation>Configured</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>以太网</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>串口与CAN</source>
        <translation>Serial and CAN</translation>
    </message>
    <message>
        <source>MQTT</source>
        <translation>MQTT</translation>
    </message>
    <message>
        <source>没有记录的配置</source>
        <translation>No configuration on record</translation>
    </message>
    <message>
        <source>变更记录</source>
        <translation>Changes</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>From</translation>
    </message>
    <message>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>变更</source>
        <translation>Changes</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>失败及原因</source>
        <translation>Failures and their causes</translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Module ID</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Cause</translation>
    </message>
    <message>
        <source>冲突</source>
        <translation>Conflicts</translation>
    </message>
    <message>
        <source>已由 %1 替换</source>
        <translation>replaced by %1</translation>
    </message>
</context>
<context>
    <name>ReportPdf</name>
    <message>
        <source>a PDF needs a QGuiApplication</source>
        <translation>a PDF needs a QGuiApplication</translation>
    </message>
</context>
<context>
    <name>SaveDialog</name>
    <message>
        <source>%1已存在。要替换它吗？</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
</context>
<context>
    <name>SerialPortFault</name>
    <message>
        <source>原因：没有选择串口。请在“选择连接接口”中选择或输入串口。</source>
        <translation>Cause: no serial port is chosen. Choose or type one under “Choose interface”.</translation>
    </message>
    <message>
        <source>原因：没有名为%1的串口。请检查USB转串口线是否插好，再在“选择连接接口”中重新选择串口。</source>
        <translation>Cause: there is no serial port %1. Check that the USB serial adapter is plugged in, then choose the port again under “Choose interface”.</translation>
    </message>
    <message>
        <source>原因：没有使用%1的权限。请把当前用户加入dialout组（sudo usermod -aG dialout 用户名），重新登录后再连接。</source>
        <translation>Cause: no permission to use %1. Add your user to the group dialout (sudo usermod -aG dialout USER), log in again, then connect.</translation>
    </message>
    <message>
        <source>原因：%1正被另一个程序使用。请关闭占用该串口的程序后再连接。</source>
        <translation>Cause: %1 is in use by another program. Close that program, then connect.</translation>
    </message>
    <message>
        <source>原因不明：%1现在可以打开。请再连接一次。</source>
        <translation>Cause unknown: %1 opens now. Connect once more.</translation>
    </message>
    <message>
        <source>原因：%1。请检查串口后再连接。</source>
        <translation>Cause: %1. Check the serial port, then connect.</translation>
    </message>
    <message>
        <source>打开%1串口失败，串口可能已被占用！</source>
        <translation>Cannot open serial port %1; another program may be using it!</translation>
    </message>
    <message>
        <source>打开串口失败，没有选择串口！</source>
        <translation>Cannot open a serial port: none is chosen!</translation>
    </message>
    <message>
        <source>打开%1串口失败，没有这个串口！</source>
        <translation>Cannot open serial port %1: there is no such port!</translation>
    </message>
    <message>
        <source>打开%1串口失败，没有使用这个串口的权限！</source>
        <translation>Cannot open serial port %1: no permission to use it!</translation>
    </message>
    <message>
        <source>打开%1串口失败！</source>
        <translation>Cannot open serial port %1!</translation>
    </message>
    <message>
        <source>原因：%1不是串口，而是文件、文件夹或管道。请在“选择连接接口”中选择串口。</source>
        <translation>Cause: %1 is a file, a folder or a FIFO, not a serial port. Choose a serial port in &quot;Choose interface&quot;.</translation>
    </message>
    <message>
        <source>打开%1失败，这不是串口！</source>
        <translation>Cannot open %1: it is not a serial port!</translation>
    </message>
</context>
<context>
    <name>SessionReport</name>
    <message>
        <source>一个应答使用了所有设备共用的ID，来自%1：可能是一台没有设置ID的设备，或一台替所有设备应答的主机。它不在设备列表中，也不会向它发送任何请求。</source>
        <translation>An answer with the all-modules id came from %1: a module whose id was never set, or a host that answers for every module. It is not listed, and nothing is sent to it.</translation>
    </message>
    <message>
        <source>未知地址</source>
        <translation>an unknown address</translation>
    </message>
    <message>
        <source>设备%1已重启，配置已重新读取</source>
        <translation>Module %1 restarted; its settings were read again</translation>
    </message>
    <message>
        <source>设备%1重启后%2秒内没有应答，请稍后重新搜索</source>
        <translation>Module %1 did not answer within %2 s of its restart; search again later</translation>
    </message>
    <message>
        <source>正在搜索以太网设备，已找到%1台…</source>
        <translation>Searching for Ethernet modules, %1 found…</translation>
    </message>
    <message>
        <source>正在读取 %1/%2</source>
        <translation>Reading %1/%2</translation>
    </message>
    <message>
        <source>获取到%1台设备配置信息,请选择需要配置的设备</source>
        <translation>Found %1 modules; choose the module to configure</translation>
    </message>
    <message>
        <source>获取到1台设备配置信息。</source>
        <translation>Found 1 module.</translation>
    </message>
    <message>
        <source>通信失败</source>
        <translation>Communication failed</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>SiteFile</name>
    <message>
        <source>unknown field</source>
        <translation>unknown field</translation>
    </message>
    <message>
        <source>is not an object</source>
        <translation>is not an object</translation>
    </message>
    <message>
        <source>is not a module id (24 hexadecimal digits)</source>
        <translation>is not a module id (24 hexadecimal digits)</translation>
    </message>
    <message>
        <source>names the same module as %1</source>
        <translation>names the same module as %1</translation>
    </message>
    <message>
        <source>%1 is not a module id (24 hexadecimal digits)</source>
        <translation>%1 is not a module id (24 hexadecimal digits)</translation>
    </message>
    <message>
        <source>names no module %1</source>
        <translation>names no module %1</translation>
    </message>
    <message>
        <source>names %1 already</source>
        <translation>names %1 already</translation>
    </message>
    <message>
        <source>the entry of %1 could not be renamed in place</source>
        <translation>the entry of %1 could not be renamed in place</translation>
    </message>
</context>
<context>
    <name>TrafficDetailPane</name>
    <message>
        <source>读线圈</source>
        <translation>Read coils</translation>
    </message>
    <message>
        <source>读离散输入</source>
        <translation>Read discrete inputs</translation>
    </message>
    <message>
        <source>读保持寄存器</source>
        <translation>Read holding registers</translation>
    </message>
    <message>
        <source>读输入寄存器</source>
        <translation>Read input registers</translation>
    </message>
    <message>
        <source>写单个线圈</source>
        <translation>Write single coil</translation>
    </message>
    <message>
        <source>写单个寄存器</source>
        <translation>Write single register</translation>
    </message>
    <message>
        <source>写多个线圈</source>
        <translation>Write multiple coils</translation>
    </message>
    <message>
        <source>写多个寄存器</source>
        <translation>Write multiple registers</translation>
    </message>
    <message>
        <source>异常应答（%1）</source>
        <translation>exception to %1</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>非法功能</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>server device failure</translation>
    </message>
    <message>
        <source>%1（命令寄存器）</source>
        <translation>%1 (command register)</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>字段</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>字节</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>帧头</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>模块ID</source>
        <translation>Module ID</translation>
    </message>
    <message>
        <source>PDU长度</source>
        <translation>PDU length</translation>
    </message>
    <message>
        <source>请求</source>
        <translation>Request</translation>
    </message>
    <message>
        <source>应答块%1</source>
        <translation>Reply block %1</translation>
    </message>
    <message>
        <source>回显长度</source>
        <translation>Echo length</translation>
    </message>
    <message>
        <source>回显的请求</source>
        <translation>Echoed request</translation>
    </message>
    <message>
        <source>应答长度</source>
        <translation>Answer length</translation>
    </message>
    <message>
        <source>应答</source>
        <translation>Answer</translation>
    </message>
    <message>
        <source>单元地址</source>
        <translation>Unit address</translation>
    </message>
    <message>
        <source>功能码</source>
        <translation>Function code</translation>
    </message>
    <message>
        <source>起始寄存器</source>
        <translation>Start register</translation>
    </message>
    <message>
        <source>配置块</source>
        <translation>Block</translation>
    </message>
    <message>
        <source>寄存器数量</source>
        <translation>Register count</translation>
    </message>
    <message>
        <source>字节数</source>
        <translation>Byte count</translation>
    </message>
    <message>
        <source>寄存器</source>
        <translation>Registers</translation>
    </message>
    <message>
        <source>配置字段</source>
        <translation>Block fields</translation>
    </message>
    <message>
        <source>异常码</source>
        <translation>Exception code</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>CRC</source>
        <translation>CRC</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>超时未应答的请求</source>
        <translation>Request not answered in time</translation>
    </message>
    <message>
        <source>对应的请求</source>
        <translation>Request answered</translation>
    </message>
    <message>
        <source>（已隐藏）</source>
        <translation>(hidden)</translation>
    </message>
    <message>
        <source>%1个</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>正确</source>
        <translation>matches</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>does not match</translation>
    </message>
</context>
<context>
    <name>TrafficModel</name>
    <message>
        <source>读</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>重启</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>ASCII转RTU</source>
        <translation>ASCII to RTU</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>异常（代码%1）</source>
        <translation>Exception (code %1)</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Time-out</translation>
    </message>
    <message>
        <source>迟到的应答，已丢弃</source>
        <translation>Late answer, dropped</translation>
    </message>
    <message>
        <source>无效帧</source>
        <translation>Invalid frame</translation>
    </message>
    <message>
        <source> …（共%1字节）</source>
        <translation> … (%1 bytes)</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>以太网</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>接口</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Where</translation>
    </message>
    <message>
        <source>模块</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>功能</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>起始寄存器</source>
        <translation>Start register</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>数据（十六进制）</source>
        <translation>Bytes (hex)</translation>
    </message>
</context>
<context>
    <name>TrafficView</name>
    <message>
        <source>通信记录</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>模块</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>全部模块</source>
        <translation>All modules</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>暂停时表格不再更新；记录继续，继续后补上</source>
        <translation>While paused the table stands still; recording goes on, and the table catches up when resumed</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>保存为文本…</source>
        <translation>Save as text…</translation>
    </message>
    <message>
        <source>保存为pcapng…</source>
        <translation>Save as pcapng…</translation>
    </message>
    <message>
        <source>显示 %1 帧，共 %2 帧</source>
        <translation>Showing %1 of %2 frames</translation>
    </message>
    <message>
        <source>保存通信记录</source>
        <translation>Save traffic</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>保存通信记录失败：%1</source>
        <translation>Saving the traffic failed: %1</translation>
    </message>
    <message>
        <source>保存为pcapng</source>
        <translation>Save as pcapng</translation>
    </message>
    <message>
        <source>pcapng抓包文件 (*.pcapng);;所有文件 (*)</source>
        <translation>pcapng captures (*.pcapng);;All files (*)</translation>
    </message>
    <message>
        <source>显示的记录中没有以太网帧，文件中没有数据包。</source>
        <translation>The rows shown hold no Ethernet frame: the file holds no packet.</translation>
    </message>
    <message>
        <source>跟随最新</source>
        <translation>Follow latest</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Time-out</translation>
    </message>
    <message>
        <source>异常应答</source>
        <translation>Exception</translation>
    </message>
    <message>
        <source>校验错误或无效帧</source>
        <translation>Check error or invalid frame</translation>
    </message>
    <message>
        <source>有新的帧时滚动到最新一行</source>
        <translation>Scroll to the newest row as frames come in</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
</context>
<context>
    <name>WindowJournal</name>
    <message>
        <source>变更记录无法写入：%1</source>
        <translation>The journal could not be written: %1</translation>
    </message>
    <message>
        <source>记录(&amp;J)</source>
        <translation>&amp;Journal</translation>
    </message>
    <message>
        <source>变更记录…</source>
        <translation>Change journal…</translation>
    </message>
    <message>
        <source>替换设备…</source>
        <translation>Replace module…</translation>
    </message>
    <message>
        <source>生成交接报告…</source>
        <translation>Handover report…</translation>
    </message>
    <message>
        <source>变更记录文件…</source>
        <translation>Journal file…</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>请先在设备列表中选择设备。</source>
        <translation>Select a module in the module list first.</translation>
    </message>
    <message>
        <source>替换设备</source>
        <translation>Replace module</translation>
    </message>
    <message>
        <source>替换设备需要以太网连接，并且新设备已被搜索到。</source>
        <translation>Replacing a module needs the Ethernet connection and the new module found by a search.</translation>
    </message>
    <message>
        <source>变更记录文件</source>
        <translation>Journal file</translation>
    </message>
    <message>
        <source>变更记录 (*.sqlite)</source>
        <translation>Change journals (*.sqlite)</translation>
    </message>
    <message>
        <source>变更记录文件：%1</source>
        <translation>Journal file: %1</translation>
    </message>
    <message>
        <source>变更记录文件：%1（confdev-cli加 --journal %1 时也记录到此文件）</source>
        <translation>Change journal: %1 (confdev-cli records into it too when given --journal %1)</translation>
    </message>
</context>
<context>
    <name>WindowLink</name>
    <message>
        <source>使用串口%1配置</source>
        <translation>Using serial port %1</translation>
    </message>
    <message>
        <source>已选择接口-以太网</source>
        <translation>Interface: Ethernet</translation>
    </message>
    <message>
        <source>已选择接口</source>
        <translation>Interface: </translation>
    </message>
    <message>
        <source> 地址</source>
        <translation> address </translation>
    </message>
    <message>
        <source>使用以太网配置</source>
        <translation>Using Ethernet</translation>
    </message>
    <message>
        <source>正在连接串口%1…</source>
        <translation>Connecting to serial port %1…</translation>
    </message>
    <message>
        <source>打开串口失败</source>
        <translation>Cannot open serial port</translation>
    </message>
    <message>
        <source>打开串口%1失败</source>
        <translation>Opening serial port %1 failed</translation>
    </message>
    <message>
        <source>串口已断开</source>
        <translation>Serial port disconnected</translation>
    </message>
    <message>
        <source>上次使用的串口%1现在不存在：请接好串口线，或点击“选择连接接口”另选串口。</source>
        <translation>The serial port used last time, %1, is not there now: plug in the serial cable, or click “Choose interface” to pick another port.</translation>
    </message>
    <message>
        <source>网卡不存在</source>
        <translation>Adapter not found</translation>
    </message>
    <message>
        <source>选择的网卡%1现在都不存在。请接好网线或网卡，或在“选择连接接口”中另选网卡。</source>
        <translation>None of the adapters chosen (%1) is there now. Plug in the cable or the adapter, or choose another adapter under “Choose interface”.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>只经过网卡%1</source>
        <translation>Only through adapter %1</translation>
    </message>
    <message>
        <source>（已搜索）</source>
        <translation> (scanned)</translation>
    </message>
</context>
<context>
    <name>WindowRuns</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>没有发送任何配置：

%1</source>
        <translation>Nothing was sent:

%1</translation>
    </message>
    <message>
        <source>设备正忙，请稍后再试</source>
        <translation>The module is busy; please try again shortly</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>写入%1失败：%2</source>
        <translation>Writing the %1 failed: %2</translation>
    </message>
    <message>
        <source>原因：%1</source>
        <translation>Cause: %1</translation>
    </message>
    <message>
        <source>未读取</source>
        <translation>Not read</translation>
    </message>
    <message>
        <source>确定要重启设备%1吗？

ID：%2
地址：%3</source>
        <translation>Restart the module %1?

ID: %2
Address: %3</translation>
    </message>
    <message>
        <source>%1  ID：%2  地址：%3</source>
        <translation>%1  ID: %2  address: %3</translation>
    </message>
    <message>
        <source>重启期间设备暂时没有应答，重新应答后自动读取其配置；已写入的新配置在重启后生效。</source>
        <translation>The module does not answer while it restarts; its settings are read again once it answers. Settings already written take effect after the restart.</translation>
    </message>
    <message>
        <source>重启时连接会断开，已写入的新配置在重启后生效。</source>
        <translation>The connection closes during the restart; settings already written take effect after it.</translation>
    </message>
    <message>
        <source>确定要重启这%1台设备吗？

%2

%3</source>
        <translation>Restart these %1 modules?

%2

%3</translation>
    </message>
    <message>
        <source>重启设备</source>
        <translation>Restart module</translation>
    </message>
    <message>
        <source>重启</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>重启设备失败：%1，%2</source>
        <translation>Restart failed: %1, %2</translation>
    </message>
    <message>
        <source>设备%1正在重启，重新应答后自动读取其配置</source>
        <translation>Module %1 is restarting; its settings are read again once it answers</translation>
    </message>
    <message>
        <source>写入%1失败：设备%2没有确认存下新配置。</source>
        <translation>Writing the %1 failed: the module %2 did not confirm that it kept the new settings.</translation>
    </message>
    <message>
        <source>已恢复到所选版本：%1</source>
        <translation>Restored the chosen version: %1</translation>
    </message>
    <message>
        <source>替换设备成功：%1</source>
        <translation>Module replaced: %1</translation>
    </message>
    <message>
        <source>恢复到所选版本失败：%1，%2</source>
        <translation>Restoring the chosen version failed: %1, %2</translation>
    </message>
    <message>
        <source>替换设备失败：%1，%2</source>
        <translation>Replacing the module failed: %1, %2</translation>
    </message>
</context>
<context>
    <name>WritePlanner</name>
    <message>
        <source>%1 would be given to both %2 and %3</source>
        <translation>%1 would be given to both %2 and %3</translation>
    </message>
    <message>
        <source>is in use by %1</source>
        <translation>is in use by %1</translation>
    </message>
    <message>
        <source>is configured on %1, which takes it at its restart</source>
        <translation>is configured on %1, which takes it at its restart</translation>
    </message>
    <message>
        <source>%1, planned for %2, %3</source>
        <translation>%1, planned for %2, %3</translation>
    </message>
    <message>
        <source>--ip-from: the values have no eth block to carry the address</source>
        <translation>--ip-from: the values have no eth block to carry the address</translation>
    </message>
    <message>
        <source>--ip-from: eth.dhcpEn is true, so the modules would not use the address</source>
        <translation>--ip-from: eth.dhcpEn is true, so the modules would not use the address</translation>
    </message>
    <message>
        <source>the all-modules id names no module: every module would take what is sent to it</source>
        <translation>the all-modules id names no module: every module would take what is sent to it</translation>
    </message>
    <message>
        <source>no block to write</source>
        <translation>no block to write</translation>
    </message>
    <message>
        <source>its %1 block was not read, so its own %2 cannot be kept</source>
        <translation>its %1 block was not read, so its own %2 cannot be kept</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>--lang 只接受 zh 或 en，不接受“%1”。</source>
        <translation>--lang takes zh or en, not &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>用法：confdev [--lang zh|en] [Qt选项]
  --lang zh|en  界面语言；默认随系统语言（zh* 与 C 为中文，其余为英文）
  -h, --help    显示本帮助
  --version     显示版本
</source>
        <translation>Usage: confdev [--lang zh|en] [Qt options]
  --lang zh|en  language of the window; by default the system&apos;s (Chinese for zh* and C, English otherwise)
  -h, --help    show this help
  --version     show the version
</translation>
    </message>
</context>
</TS>
