<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AutoReply</name>
    <message>
        <source>完全匹配</source>
        <translation>Exact match</translation>
    </message>
    <message>
        <source>包头匹配</source>
        <translation>Starts with</translation>
    </message>
    <message>
        <source>包尾匹配</source>
        <translation>Ends with</translation>
    </message>
    <message>
        <source>包含数据</source>
        <translation>Contains</translation>
    </message>
    <message>
        <source>JS脚本</source>
        <translation>JS script</translation>
    </message>
    <message>
        <source>任意输入</source>
        <translation>Any input</translation>
    </message>
    <message>
        <source>脚本被中止，暂停 10 秒</source>
        <translation>Script stopped; script rules paused for 10 s</translation>
    </message>
</context>
<context>
    <name>AutoReplyManager</name>
    <message>
        <source>名称重复!</source>
        <translation>That name is already in use.</translation>
    </message>
</context>
<context>
    <name>Com</name>
    <message>
        <source>连接失败: %1</source>
        <translation>Could not connect: %1</translation>
    </message>
    <message>
        <source>%1 已断开, 等待设备重新接入</source>
        <translation>%1 disconnected; waiting for the device to come back</translation>
    </message>
    <message>
        <source>设备已重新接入: %1</source>
        <translation>Device is back: %1</translation>
    </message>
    <message>
        <source>第 %1 行: %2</source>
        <translation>Line %1: %2</translation>
    </message>
    <message>
        <source>脚本规则 %1 出错: %2</source>
        <translation>Script rule %1 failed: %2</translation>
    </message>
    <message>
        <source>脚本规则出错: %1</source>
        <translation>Script rule failed: %1</translation>
    </message>
    <message>
        <source>%1 的连接已断开, 正在重新连接</source>
        <translation>Connection to %1 lost, reconnecting</translation>
    </message>
    <message>
        <source>已重新连接: %1</source>
        <translation>Reconnected: %1</translation>
    </message>
    <message>
        <source>未发送: %1</source>
        <translation>Not sent: %1</translation>
    </message>
    <message>
        <source>规则 %1 的回复未发送: %2</source>
        <translation>Reply of rule %1 not sent: %2</translation>
    </message>
</context>
<context>
    <name>ComLines</name>
    <message>
        <source>线路错误(自连接起): %1</source>
        <translation>Line errors since connect: %1</translation>
    </message>
    <message>
        <source>帧错误</source>
        <translation>framing</translation>
    </message>
    <message>
        <source>校验错误</source>
        <translation>parity</translation>
    </message>
    <message>
        <source>溢出</source>
        <translation>overrun</translation>
    </message>
    <message>
        <source>缓冲区溢出</source>
        <translation>buffer overrun</translation>
    </message>
    <message>
        <source>Break</source>
        <translation>break</translation>
    </message>
</context>
<context>
    <name>ComNetwork</name>
    <message>
        <source>已经打开</source>
        <translation>Already open</translation>
    </message>
    <message>
        <source>服务器关闭了连接</source>
        <translation>The server closed the connection</translation>
    </message>
    <message>
        <source>%1 秒内没有连上</source>
        <translation>No connection within %1 s</translation>
    </message>
    <message>
        <source>服务器没有回应 RFC 2217 协商 (原始 TCP 端口请用 tcp://)</source>
        <translation>The server did not answer the RFC 2217 negotiation (use tcp:// for a raw TCP port)</translation>
    </message>
    <message>
        <source>服务器拒绝连接</source>
        <translation>Connection refused by the server</translation>
    </message>
    <message>
        <source>找不到主机 %1</source>
        <translation>Host %1 not found</translation>
    </message>
    <message>
        <source>网络错误: %1</source>
        <translation>Network error: %1</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
</context>
<context>
    <name>ComProcess</name>
    <message>
        <source>已经打开</source>
        <translation>Already open</translation>
    </message>
    <message>
        <source>没有这个串口: %1</source>
        <translation>No such serial port: %1</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>用法: varnaline [选项]

不带选项时打开程序窗口。带选项时不开窗口, 也不需要显示器。
数据文件从当前工作目录下的 mdata 读取, 和窗口一样; 这里的选项不修改它们。

选项:
  -h, --help             显示这段说明后退出
  -v, --version          显示版本后退出
  --list-ports           列出系统的串口 (描述、USB 标识), 每行一个, 然后退出
  --headless             设备模拟: 不开窗口, 连接开启了自动回复的端口条目,
                         按它们的设置分帧、自动回复、运行脚本、记录接收文件和
                         脚本日志, 直到收到 SIGINT (Ctrl+C) 或 SIGTERM
  --port &lt;id或端口名&gt;   和 --headless 一起用: 只连接这个端口条目 (不论自动
                         回复是否开启); 可以给多次
  --keep-going           和 --headless 一起用: 有端口打不开时其余端口照常运行
  --replay &lt;帧文件&gt;      把帧文件里的帧 (每行一帧) 依次交给自动回复列表, 不用
                         端口; 打印每帧的回复、脚本日志、状态和脚本错误
  --list &lt;名称&gt;          和 --replay 一起用: 自动回复列表的名称
  --text                 和 --replay 一起用: 帧按文本读 (默认按十六进制,
                         例如 01 03 00 00 00 0A C5 CD; # 开头的行是注释)

退出状态:
  0  完成
  1  回放中有脚本错误, 或帧文件、列表不能用
  2  命令行有误
  3  有端口打不开 (--headless, 没有 --keep-going)</source>
        <translation>Usage: varnaline [options]

Without options, opens the program window. With options, runs without a window
and needs no display. Data files are read from mdata in the current working
directory, as the window does; these options do not change them.

Options:
  -h, --help             Show this help and exit
  -v, --version          Show the version and exit
  --list-ports           List the system&apos;s serial ports (description, USB
                         identity), one per line, then exit
  --headless             Device simulation without a window: connects the port
                         entries that have auto-reply on and, by their settings,
                         frames, replies, runs scripts and records receive files
                         and script logs until SIGINT (Ctrl+C) or SIGTERM
  --port &lt;id or name&gt;    With --headless: connect only this port entry (whether
                         auto-reply is on or not); may be given more than once
  --keep-going           With --headless: when a port cannot be opened, the
                         others keep running
  --replay &lt;frame file&gt;  Hand the frames of the file (one per line) in turn to
                         an auto-reply list, without a port; prints each frame&apos;s
                         replies, script log, state and script errors
  --list &lt;name&gt;          With --replay: the name of the auto-reply list
  --text                 With --replay: read frames as text (hex by default,
                         e.g. 01 03 00 00 00 0A C5 CD; lines starting with # are
                         comments)

Exit status:
  0  Done
  1  Script errors in the replay, or the frame file or list cannot be used
  2  Command-line error
  3  A port could not be opened (--headless without --keep-going)</translation>
    </message>
    <message>
        <source>用 varnaline --help 查看可用的选项。</source>
        <translation>Run varnaline --help to see the options.</translation>
    </message>
    <message>
        <source>未知选项 %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>选项 %1 后面缺少值</source>
        <translation>option %1 needs a value</translation>
    </message>
    <message>
        <source>多余的参数 %1</source>
        <translation>unexpected argument %1</translation>
    </message>
    <message>
        <source>--list-ports、--headless 和 --replay 只能用一个</source>
        <translation>use only one of --list-ports, --headless and --replay</translation>
    </message>
    <message>
        <source>--port 和 --keep-going 只能和 --headless 一起用</source>
        <translation>--port and --keep-going work only with --headless</translation>
    </message>
    <message>
        <source>--list 和 --text 只能和 --replay 一起用</source>
        <translation>--list and --text work only with --replay</translation>
    </message>
    <message>
        <source>--replay 需要用 --list &lt;名称&gt; 指定自动回复列表</source>
        <translation>--replay needs the auto-reply list, given with --list &lt;name&gt;</translation>
    </message>
    <message>
        <source>列不出串口: %1</source>
        <translation>Cannot list the serial ports: %1</translation>
    </message>
    <message>
        <source>没有找到串口</source>
        <translation>No serial ports found</translation>
    </message>
</context>
<context>
    <name>DlgAutorplItem</name>
    <message>
        <source>匹配关系:</source>
        <translation>Match:</translation>
    </message>
    <message>
        <source>JS接口函数: function parse(recv)</source>
        <translation>Script function: function parse(recv)</translation>
    </message>
    <message>
        <source>输入参数: recv类型为串口接收到的数据数组, 如: [0x01, 0x02]</source>
        <translation>Argument: recv, the bytes received from the port as an array, e.g. [0x01, 0x02]</translation>
    </message>
    <message>
        <source>函数返回: 可以有2种类型</source>
        <translation>Return value: either of two kinds</translation>
    </message>
    <message>
        <source>    1.直接返回发送到串口的回复数据，类型数组</source>
        <translation>    1. The reply bytes to send to the port, as an array</translation>
    </message>
    <message>
        <source>    2.返回结构型数据{&apos;rpl&apos;:[0x01, 0x02], &apos;log&apos;:&quot;xxxxxxx&quot;}</source>
        <translation>    2. An object {&apos;rpl&apos;:[0x01, 0x02], &apos;log&apos;:&quot;xxxxxxx&quot;}</translation>
    </message>
    <message>
        <source>        rpl--发送到串口的回复数据</source>
        <translation>        rpl--the reply bytes to send to the port</translation>
    </message>
    <message>
        <source>        log--保存到jsLog文件中</source>
        <translation>        log--text written to the script log (jsLog)</translation>
    </message>
    <message>
        <source>接收数据:</source>
        <translation>Receive:</translation>
    </message>
    <message>
        <source>发送数据:</source>
        <translation>Reply:</translation>
    </message>
    <message>
        <source>试运行</source>
        <translation>Try it</translation>
    </message>
    <message>
        <source>脚本工作台</source>
        <translation>Script workbench</translation>
    </message>
    <message>
        <source>校验函数 (返回数值): crc16modbus(数组), crc32(数组),</source>
        <translation>Check functions (return numbers): crc16modbus(array), crc32(array),</translation>
    </message>
    <message>
        <source>    checksum(&quot;CRC-16/XMODEM&quot;, 数组), 算法名见发送区的校验列表</source>
        <translation>    checksum(&quot;CRC-16/XMODEM&quot;, array); the names are those of the send side&apos;s check list</translation>
    </message>
</context>
<context>
    <name>DlgAutorplList</name>
    <message>
        <source>名称:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>添加匹配规则</source>
        <translation>Add rule</translation>
    </message>
    <message>
        <source>接收:</source>
        <translation>Receive:</translation>
    </message>
    <message>
        <source>发送:</source>
        <translation>Reply:</translation>
    </message>
    <message>
        <source>编辑自动应答</source>
        <translation>Edit auto-reply rule</translation>
    </message>
    <message>
        <source>确定删除自动应答吗?</source>
        <translation>Delete this rule?</translation>
    </message>
    <message>
        <source>请输入名称!</source>
        <translation>Enter a name.</translation>
    </message>
    <message>
        <source>试运行</source>
        <translation>Try it</translation>
    </message>
    <message>
        <source>脚本工作台</source>
        <translation>Script workbench</translation>
    </message>
</context>
<context>
    <name>DlgAutorplManager</name>
    <message>
        <source>添加自动应答</source>
        <translation>Add auto-reply list</translation>
    </message>
    <message>
        <source>名称:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>自动应答列表编辑</source>
        <translation>Edit auto-reply list</translation>
    </message>
    <message>
        <source>确定删除自动应答: %1 吗?</source>
        <translation>Delete auto-reply list %1?</translation>
    </message>
</context>
<context>
    <name>DlgCheckEdit</name>
    <message>
        <source>发送: 附加在发送框发送的数据之后</source>
        <translation>Send: appended to what the send box sends</translation>
    </message>
    <message>
        <source>接收: 检查每帧末尾的校验值</source>
        <translation>Receive: the check value at the end of each frame</translation>
    </message>
    <message>
        <source>只应答校验正确的帧:</source>
        <translation>Answer only frames whose check matches:</translation>
    </message>
    <message>
        <source>开</source>
        <translation>On</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
</context>
<context>
    <name>DlgComEdit</name>
    <message>
        <source>串口:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>数据位:</source>
        <translation>Data bits:</translation>
    </message>
    <message>
        <source>停止位:</source>
        <translation>Stop bits:</translation>
    </message>
    <message>
        <source>校验位:</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>成帧间隔:</source>
        <translation>Frame gap:</translation>
    </message>
    <message>
        <source>未接入</source>
        <translation>not plugged in</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>开</source>
        <translation>On</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>流控:</source>
        <translation>Handshake:</translation>
    </message>
    <message>
        <source>断线重连:</source>
        <translation>Reconnect:</translation>
    </message>
    <message>
        <source>连接时 DTR 的电平</source>
        <translation>DTR level on connect</translation>
    </message>
    <message>
        <source>连接时 RTS 的电平</source>
        <translation>RTS level on connect</translation>
    </message>
    <message>
        <source>设备拔出后等待它重新接入并自动重新打开</source>
        <translation>When the device is unplugged, wait for it to come back and reopen the port</translation>
    </message>
    <message>
        <source>网络端口:</source>
        <translation>Network:</translation>
    </message>
    <message>
        <source>rfc2217://主机:端口 或 tcp://主机:端口</source>
        <translation>rfc2217:// or tcp://host:port</translation>
    </message>
    <message>
        <source>格式: rfc2217://主机:端口 或 tcp://主机:端口</source>
        <translation>Use rfc2217:// or tcp://host:port</translation>
    </message>
    <message>
        <source>原始 TCP: 数据原样收发, 以下串口参数不适用</source>
        <translation>Raw TCP: no serial settings apply</translation>
    </message>
    <message>
        <source>RFC 2217: 以下串口参数经服务器设置到它的串口</source>
        <translation>RFC 2217: settings go to the server</translation>
    </message>
    <message>
        <source>保留</source>
        <translation>Keep</translation>
    </message>
    <message>
        <source>去掉</source>
        <translation>Strip</translation>
    </message>
    <message>
        <source>文本编码:</source>
        <translation>Encoding:</translation>
    </message>
    <message>
        <source>ANSI 颜色:</source>
        <translation>ANSI colours:</translation>
    </message>
    <message>
        <source>控制字符:</source>
        <translation>Controls:</translation>
    </message>
    <message>
        <source>记录 ANSI:</source>
        <translation>Log ANSI:</translation>
    </message>
    <message>
        <source>收发文本的编码: 字节 (每字节一个字符), UTF-8 或 GB18030</source>
        <translation>Encoding of the text received and sent: bytes (one character per byte), UTF-8 or GB18030</translation>
    </message>
    <message>
        <source>按 ANSI 转义序列显示颜色和粗体等</source>
        <translation>Show the colours, bold and so on of ANSI escape sequences</translation>
    </message>
    <message>
        <source>把控制字符显示为符号, 如 ␂</source>
        <translation>Show control characters as symbols, such as ␂</translation>
    </message>
    <message>
        <source>接收文件里保留或去掉 ANSI 转义序列</source>
        <translation>Keep or strip ANSI escape sequences in the receive file</translation>
    </message>
</context>
<context>
    <name>DlgComSave</name>
    <message>
        <source>请输入保存文件</source>
        <translation>Enter a file name.</translation>
    </message>
</context>
<context>
    <name>DlgQuickCmdEdit</name>
    <message>
        <source>名称:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>发送数据:</source>
        <translation>Data:</translation>
    </message>
    <message>
        <source>请输入发送数据!</source>
        <translation>Enter the data to send.</translation>
    </message>
    <message>
        <source>请输入名称!</source>
        <translation>Enter a name.</translation>
    </message>
</context>
<context>
    <name>DlgScriptBench</name>
    <message>
        <source>第 %1 行</source>
        <translation>line %1</translation>
    </message>
    <message>
        <source> 第 %1 列</source>
        <translation>, column %1</translation>
    </message>
    <message>
        <source>每行一帧, 如: 01 03 00 00 00 0A C5 CD</source>
        <translation>One frame per line, e.g. 01 03 00 00 00 0A C5 CD</translation>
    </message>
    <message>
        <source>帧</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>回复</source>
        <translation>Replies</translation>
    </message>
    <message>
        <source>日志</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>帧格式:</source>
        <translation>Frames as:</translation>
    </message>
    <message>
        <source>载入文件</source>
        <translation>Load file</translation>
    </message>
    <message>
        <source>重新载入脚本</source>
        <translation>Reload script</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>第 %1 行: %2</source>
        <translation>Line %1: %2</translation>
    </message>
    <message>
        <source>没有帧: 每行输入一帧</source>
        <translation>No frames: enter one frame per line</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>运行中: 0/%1 帧</source>
        <translation>Running: 0/%1 frames</translation>
    </message>
    <message>
        <source>%1 帧, %2 帧出错</source>
        <translation>%1 frames, %2 with errors</translation>
    </message>
    <message>
        <source> (已停止, 共 %1 帧)</source>
        <translation> (stopped; %1 frames in all)</translation>
    </message>
    <message>
        <source>运行中: %1/%2 帧</source>
        <translation>Running: %1/%2 frames</translation>
    </message>
    <message>
        <source>(无回复)</source>
        <translation>(no reply)</translation>
    </message>
    <message>
        <source>找不到文件 %1</source>
        <translation>Cannot find %1</translation>
    </message>
    <message>
        <source>读不了文件 %1: %2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>已载入接收文件 %1 的 %2 行接收数据</source>
        <translation>Loaded %2 received lines from the receive file %1</translation>
    </message>
    <message>
        <source>已载入帧文件 %1</source>
        <translation>Loaded the frame file %1</translation>
    </message>
    <message>
        <source>%1 (%2, 修改于 %3)</source>
        <translation>%1 (%2, modified %3)</translation>
    </message>
    <message>
        <source>%1 (找不到)</source>
        <translation>%1 (not found)</translation>
    </message>
    <message>
        <source>%1 条规则, 没有脚本规则</source>
        <translation>%1 rules, no script rule</translation>
    </message>
    <message>
        <source>%1 条规则, 脚本: %2</source>
        <translation>%1 rules; scripts: %2</translation>
    </message>
</context>
<context>
    <name>DlgSetup</name>
    <message>
        <source>数据记录文件名</source>
        <translation>Receive log file</translation>
    </message>
    <message>
        <source>JS脚本记录文件名</source>
        <translation>Script log file</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>下次启动时生效</source>
        <translation>Applies at the next start</translation>
    </message>
</context>
<context>
    <name>FrameCheck</name>
    <message>
        <source>未知的校验算法 &quot;%1&quot;</source>
        <translation>Unknown check algorithm &quot;%1&quot;</translation>
    </message>
    <message>
        <source>校验范围 (从字节 %1 起, 末尾除去 %2 字节) 不含这 %3 字节中的任何字节</source>
        <translation>The check&apos;s range (from byte %1, less %2 bytes at the end) leaves none of these %3 bytes</translation>
    </message>
</context>
<context>
    <name>FrameLines</name>
    <message>
        <source>“%1”不是十六进制字节 (每个字节两位十六进制数字, 字节之间用空格隔开)</source>
        <translation>&quot;%1&quot; is not a hex byte (two hex digits per byte, bytes separated by spaces)</translation>
    </message>
    <message>
        <source>字符“%1”不是单个字节, 这样的帧请写成十六进制</source>
        <translation>The character &quot;%1&quot; is not a single byte; write such frames in hex</translation>
    </message>
</context>
<context>
    <name>HeadlessSession</name>
    <message>
        <source>--port %1: 没有这个 id 或端口名的端口条目</source>
        <translation>--port %1: no port entry has this id or port name</translation>
    </message>
    <message>
        <source>--port %1: 有 %2 个端口条目用这个名字, 请用 id 指定: %3</source>
        <translation>--port %1: %2 port entries have this name; give one by its id: %3</translation>
    </message>
    <message>
        <source>没有开启自动回复的端口条目; 用 --port 指定要连接的端口条目</source>
        <translation>No port entry has auto-reply on; name the entries to connect with --port</translation>
    </message>
    <message>
        <source>有端口打不开, 结束 (用 --keep-going 可让其余端口继续运行)</source>
        <translation>A port could not be opened; stopping (--keep-going lets the other ports run on)</translation>
    </message>
    <message>
        <source>运行中: %1 个端口已连接; 收到 SIGINT (Ctrl+C) 或 SIGTERM 时结束</source>
        <translation>Running: %1 port(s) connected; SIGINT (Ctrl+C) or SIGTERM stops</translation>
    </message>
    <message>
        <source>连接失败 %1: %2</source>
        <translation>Could not connect %1: %2</translation>
    </message>
    <message>
        <source>自动回复“%1”</source>
        <translation>auto-reply &quot;%1&quot;</translation>
    </message>
    <message>
        <source>自动回复关</source>
        <translation>auto-reply off</translation>
    </message>
    <message>
        <source>已连接 %1, %2</source>
        <translation>Connected %1, %2</translation>
    </message>
    <message>
        <source>已重新连接 %1</source>
        <translation>Reconnected %1</translation>
    </message>
    <message>
        <source>端口丢失 %1</source>
        <translation>Lost %1</translation>
    </message>
    <message>
        <source>已断开 %1</source>
        <translation>Disconnected %1</translation>
    </message>
</context>
<context>
    <name>ItemAutoReplyButton</name>
    <message>
        <source>管理</source>
        <translation>Manage</translation>
    </message>
    <message>
        <source>应答使能</source>
        <translation>Auto-reply on</translation>
    </message>
    <message>
        <source>应答禁用</source>
        <translation>Auto-reply off</translation>
    </message>
    <message>
        <source>自动应答: %1</source>
        <translation>Auto-reply: %1</translation>
    </message>
    <message>
        <source>未启用应答</source>
        <translation>Auto-reply is off</translation>
    </message>
    <message>
        <source>确定不启用自动应答?</source>
        <translation>Turn auto-reply off?</translation>
    </message>
    <message>
        <source>请先添加自动应答!</source>
        <translation>Add an auto-reply list first.</translation>
    </message>
    <message>
        <source>选择自动应答</source>
        <translation>Choose auto-reply list</translation>
    </message>
    <message>
        <source>自动应答管理</source>
        <translation>Auto-reply lists</translation>
    </message>
</context>
<context>
    <name>ItemCheckEditor</name>
    <message>
        <source>校验:</source>
        <translation>Check:</translation>
    </message>
    <message>
        <source>字节序:</source>
        <translation>Byte order:</translation>
    </message>
    <message>
        <source>从字节:</source>
        <translation>From byte:</translation>
    </message>
    <message>
        <source>校验覆盖的第一个字节, 帧的第一个字节为 0</source>
        <translation>The first byte the check covers; the frame&apos;s first byte is 0</translation>
    </message>
    <message>
        <source>末尾除去:</source>
        <translation>Less at the end:</translation>
    </message>
    <message>
        <source>字节</source>
        <translation>bytes</translation>
    </message>
    <message>
        <source>帧末尾不计入校验的字节数; 校验值总是附加在帧的最后</source>
        <translation>Bytes at the end of the frame that the check does not cover; the check value always goes last</translation>
    </message>
    <message>
        <source>低字节在前</source>
        <translation>Low byte first</translation>
    </message>
    <message>
        <source>高字节在前</source>
        <translation>High byte first</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>从字节 %1, 末尾除去 %2 字节</source>
        <translation>from byte %1, less %2 bytes at the end</translation>
    </message>
</context>
<context>
    <name>ItemComCard</name>
    <message>
        <source>接收计数</source>
        <translation>Bytes received</translation>
    </message>
    <message>
        <source>发送计数</source>
        <translation>Bytes sent</translation>
    </message>
    <message>
        <source>清零</source>
        <translation>Reset counters</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>等待设备…</source>
        <translation>Waiting…</translation>
    </message>
    <message>
        <source>原始 TCP</source>
        <translation>Raw TCP</translation>
    </message>
    <message>
        <source>连接中, 点击取消</source>
        <translation>Connecting; click to cancel</translation>
    </message>
    <message>
        <source>等待设备重新接入, 点击停止等待</source>
        <translation>Waiting for the device to come back; click to stop waiting</translation>
    </message>
</context>
<context>
    <name>ItemFieldView</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>高字节在前</source>
        <translation>High byte first</translation>
    </message>
    <message>
        <source>低字节在前</source>
        <translation>Low byte first</translation>
    </message>
    <message>
        <source>32 位值的两个 16 位字交换 (Modbus 设备常用): 高字节在前为 CDAB, 低字节在前为 BADC</source>
        <translation>The two 16-bit words of a 32-bit value swapped, as Modbus devices often send them: CDAB high byte first, BADC low byte first</translation>
    </message>
    <message>
        <source>%1 字交换</source>
        <translation>%1 words swapped</translation>
    </message>
    <message>
        <source>位</source>
        <translation>Bits</translation>
    </message>
    <message>
        <source>校验匹配: 超过 %1 字节, 未查找</source>
        <translation>Matching checks: more than %1 bytes, not searched</translation>
    </message>
    <message>
        <source>末尾校验匹配: %1</source>
        <translation>Checks its end matches: %1</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>1 字节: </source>
        <translation>1 byte: </translation>
    </message>
    <message>
        <source>%1 字节: </source>
        <translation>%1 bytes: </translation>
    </message>
</context>
<context>
    <name>ItemLineBar</name>
    <message>
        <source>清除发送</source>
        <translation>Clear To Send</translation>
    </message>
    <message>
        <source>数据设备就绪</source>
        <translation>Data Set Ready</translation>
    </message>
    <message>
        <source>载波检测</source>
        <translation>Data Carrier Detect</translation>
    </message>
    <message>
        <source>振铃指示</source>
        <translation>Ring Indicator</translation>
    </message>
    <message>
        <source>发送 Break 信号 (%1 ms)</source>
        <translation>Send a break (%1 ms)</translation>
    </message>
    <message>
        <source>%1 由流控控制</source>
        <translation>%1 is driven by flow control</translation>
    </message>
    <message>
        <source>%1 (串口未打开)</source>
        <translation>%1 (port not open)</translation>
    </message>
    <message>
        <source>%1: 开, 点击关闭</source>
        <translation>%1: on; click to turn off</translation>
    </message>
    <message>
        <source>%1: 关, 点击打开</source>
        <translation>%1: off; click to turn on</translation>
    </message>
    <message>
        <source>错误 %1</source>
        <translation>Errors %1</translation>
    </message>
    <message>
        <source>线路错误(自连接起)
帧错误: %1
校验错误: %2
溢出: %3
缓冲区溢出: %4
Break: %5</source>
        <translation>Line errors since connect
Framing: %1
Parity: %2
Overrun: %3
Buffer overrun: %4
Break: %5</translation>
    </message>
</context>
<context>
    <name>ItemPlotView</name>
    <message>
        <source>等待数据：收到的每行文本中的数字，或脚本返回的 plot</source>
        <translation>Waiting for data: the numbers in each received line, or the plot values a script returns</translation>
    </message>
    <message>
        <source>第 %1 行</source>
        <translation>Line %1</translation>
    </message>
</context>
<context>
    <name>ItemRecvView</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>ItemSearchBar</name>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>ItemTemplateLegend</name>
    <message>
        <source>%h - 时</source>
        <translation>%h - hour</translation>
    </message>
    <message>
        <source>%Y - 年</source>
        <translation>%Y - year</translation>
    </message>
    <message>
        <source>%m - 分</source>
        <translation>%m - minute</translation>
    </message>
    <message>
        <source>%M - 月</source>
        <translation>%M - month</translation>
    </message>
    <message>
        <source>%s - 秒</source>
        <translation>%s - second</translation>
    </message>
    <message>
        <source>%D - 日</source>
        <translation>%D - day</translation>
    </message>
</context>
<context>
    <name>NetPortName</name>
    <message>
        <source>网络端口名缺少主机名, 应写成 rfc2217://主机:端口 或 tcp://主机:端口</source>
        <translation>The network port has no host; write rfc2217://host:port or tcp://host:port</translation>
    </message>
    <message>
        <source>方括号中的 IPv6 地址 &quot;%1&quot; 无效</source>
        <translation>Invalid IPv6 address &quot;%1&quot; in the brackets</translation>
    </message>
    <message>
        <source>IPv4 地址 &quot;%1&quot; 无效</source>
        <translation>Invalid IPv4 address &quot;%1&quot;</translation>
    </message>
    <message>
        <source>主机名 &quot;%1&quot; 无效</source>
        <translation>Invalid host name &quot;%1&quot;</translation>
    </message>
    <message>
        <source>网络端口名缺少端口号, 应写成 rfc2217://主机:端口 或 tcp://主机:端口</source>
        <translation>The network port has no port number; write rfc2217://host:port or tcp://host:port</translation>
    </message>
    <message>
        <source>端口号 &quot;%1&quot; 不是数字</source>
        <translation>Port number &quot;%1&quot; is not a number</translation>
    </message>
    <message>
        <source>端口号 %1 超出范围, 应为 1 到 65535</source>
        <translation>Port number %1 is out of range (1 to 65535)</translation>
    </message>
    <message>
        <source>网络端口名应写成 rfc2217://主机:端口 或 tcp://主机:端口</source>
        <translation>Write a network port as rfc2217://host:port or tcp://host:port</translation>
    </message>
    <message>
        <source>网络端口名只能是 主机:端口, 不能带空格、路径或用户名</source>
        <translation>A network port is host:port only, without spaces, path or user name</translation>
    </message>
    <message>
        <source>IPv6 地址须写在方括号中, 例如 rfc2217://[::1]:4001</source>
        <translation>Write IPv6 addresses in brackets, e.g. rfc2217://[::1]:4001</translation>
    </message>
</context>
<context>
    <name>PageMain</name>
    <message>
        <source>添加串口</source>
        <translation>Add port</translation>
    </message>
    <message>
        <source>自动应答管理</source>
        <translation>Auto-reply lists</translation>
    </message>
    <message>
        <source>软件设置</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>PnlCom</name>
    <message>
        <source>16进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>时间戳</source>
        <translation>Timestamps</translation>
    </message>
    <message>
        <source>显示发送内容</source>
        <translation>Show sent data</translation>
    </message>
    <message>
        <source>窗口显示</source>
        <translation>Show in window</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Record to file</translation>
    </message>
    <message>
        <source>滚动显示</source>
        <translation>Auto-scroll</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>请输入保存的文件</source>
        <translation>Record to file</translation>
    </message>
    <message>
        <source>停止粘贴</source>
        <translation>Stop the paste</translation>
    </message>
    <message>
        <source>粘贴中 %1/%2 字节</source>
        <translation>Pasting %1/%2 bytes</translation>
    </message>
    <message>
        <source>键盘直通: 开 (Ctrl+] 退出; Ctrl+Shift+C 复制, Ctrl+Shift+V 粘贴)</source>
        <translation>Keyboard mode: on (Ctrl+] leaves; Ctrl+Shift+C copies, Ctrl+Shift+V pastes)</translation>
    </message>
    <message>
        <source>键盘直通: 按键直接发往串口</source>
        <translation>Keyboard mode: keys go straight to the port</translation>
    </message>
    <message>
        <source>ANSI 颜色</source>
        <translation>ANSI colours</translation>
    </message>
    <message>
        <source>显示控制字符</source>
        <translation>Show control characters</translation>
    </message>
    <message>
        <source>记录时去掉 ANSI</source>
        <translation>Strip ANSI when logging</translation>
    </message>
    <message>
        <source>文本: %1</source>
        <translation>Text: %1</translation>
    </message>
</context>
<context>
    <name>PnlComSend</name>
    <message>
        <source>16进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>加回车</source>
        <translation>Append newline</translation>
    </message>
    <message>
        <source>循环发送</source>
        <translation>Repeat send</translation>
    </message>
    <message>
        <source>发送文件</source>
        <translation>Send file</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>请输入发送内容!</source>
        <translation>Enter something to send.</translation>
    </message>
    <message>
        <source>校验: %1</source>
        <translation>Check: %1</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>加回车时发送的行尾</source>
        <translation>The line ending the line end toggle sends</translation>
    </message>
</context>
<context>
    <name>PnlHeader</name>
    <message>
        <source>添加串口</source>
        <translation>Add port</translation>
    </message>
    <message>
        <source>自动应答管理</source>
        <translation>Auto-reply lists</translation>
    </message>
    <message>
        <source>软件设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>退出程序吗?</source>
        <translation>Quit Varnaline?</translation>
    </message>
</context>
<context>
    <name>PnlList</name>
    <message>
        <source>还没有串口。
点击标题栏右侧的 ⊕ 添加串口。</source>
        <translation>No ports yet.
Click ⊕ at the right of the title bar to add one.</translation>
    </message>
    <message>
        <source>连接失败!</source>
        <translation>Could not connect.</translation>
    </message>
    <message>
        <source>编辑串口</source>
        <translation>Edit port</translation>
    </message>
    <message>
        <source>确定删除串口: %1 吗?</source>
        <translation>Delete port %1?</translation>
    </message>
</context>
<context>
    <name>PnlPlot</name>
    <message>
        <source>曲线图</source>
        <translation>Plot</translation>
    </message>
    <message>
        <source>10 秒</source>
        <translation>10 s</translation>
    </message>
    <message>
        <source>60 秒</source>
        <translation>60 s</translation>
    </message>
    <message>
        <source>10 分钟</source>
        <translation>10 min</translation>
    </message>
    <message>
        <source>最近 1000 点</source>
        <translation>Last 1000 points</translation>
    </message>
    <message>
        <source>最近 10000 点</source>
        <translation>Last 10000 points</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>横轴</source>
        <translation>X axis</translation>
    </message>
    <message>
        <source>清除曲线</source>
        <translation>Clear plot</translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>导出图片</source>
        <translation>Export image</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>已暂停，已收 %1 行</source>
        <translation>Paused, lines: %1</translation>
    </message>
    <message>
        <source>%1 行</source>
        <translation>Lines: %1</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
</context>
<context>
    <name>PnlQuickButtons</name>
    <message>
        <source>请先连接串口!</source>
        <translation>Connect the port first.</translation>
    </message>
    <message>
        <source>快捷发送编辑</source>
        <translation>Edit quick send</translation>
    </message>
    <message>
        <source>确定删除快捷发送吗?</source>
        <translation>Delete this quick send?</translation>
    </message>
</context>
<context>
    <name>PnlRight</name>
    <message>
        <source>点击左侧的串口卡片，在这里打开它的终端。</source>
        <translation>Click a port card on the left to open its terminal here.</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>Replay</name>
    <message>
        <source>读不了标准输入: %1</source>
        <translation>Cannot read standard input: %1</translation>
    </message>
    <message>
        <source>找不到帧文件 %1</source>
        <translation>Frame file %1 not found</translation>
    </message>
    <message>
        <source>读不了帧文件 %1: %2</source>
        <translation>Cannot read the frame file %1: %2</translation>
    </message>
    <message>
        <source>%1 第 %2 行: %3</source>
        <translation>%1 line %2: %3</translation>
    </message>
    <message>
        <source>帧文件 %1 里没有帧</source>
        <translation>No frames in the frame file %1</translation>
    </message>
    <message>
        <source>没有名为“%1”的自动回复列表 (%2)</source>
        <translation>No auto-reply list named &quot;%1&quot; (%2)</translation>
    </message>
    <message>
        <source>共 %1 帧, %2 帧有脚本错误</source>
        <translation>%1 frames, %2 with script errors</translation>
    </message>
</context>
<context>
    <name>RuleStats</name>
    <message>
        <source>自动应答统计 (连接以来):</source>
        <translation>Auto-reply figures since connect:</translation>
    </message>
    <message>
        <source>规则 %1 (%2): 匹配 %3, 回复 %4, 错误 %5</source>
        <translation>Rule %1 (%2): matched %3, replied %4, errors %5</translation>
    </message>
    <message>
        <source>
    脚本耗时: 中位 %1 ms, 最长 %2 ms</source>
        <translation>
    Script time: median %1 ms, max %2 ms</translation>
    </message>
    <message>
        <source>
    帧尾到回复写出: 最短 %1 ms, 平均 %2 ms, 最长 %3 ms</source>
        <translation>
    Frame end to reply written: min %1 ms, avg %2 ms, max %3 ms</translation>
    </message>
    <message>
        <source>校验不符的帧: %1, 未应答 %2</source>
        <translation>Frames with a wrong check: %1, unanswered %2</translation>
    </message>
</context>
<context>
    <name>RunResultText</name>
    <message>
        <source>规则 %1</source>
        <translation>rule %1</translation>
    </message>
    <message>
        <source>%1 第 %2 行</source>
        <translation>%1 line %2</translation>
    </message>
    <message>
        <source>脚本错误: %1</source>
        <translation>Script error: %1</translation>
    </message>
    <message>
        <source>脚本错误 (%1): %2</source>
        <translation>Script error (%1): %2</translation>
    </message>
    <message>
        <source>帧 %1 (第 %2 行): %3</source>
        <translation>Frame %1 (line %2): %3</translation>
    </message>
    <message>
        <source>  文本: %1</source>
        <translation>  Text: %1</translation>
    </message>
    <message>
        <source>  回复 %1: %2</source>
        <translation>  Reply %1: %2</translation>
    </message>
    <message>
        <source>    文本: %1</source>
        <translation>    Text: %1</translation>
    </message>
    <message>
        <source>  无回复</source>
        <translation>  No reply</translation>
    </message>
    <message>
        <source>  日志: %1</source>
        <translation>  Log: %1</translation>
    </message>
    <message>
        <source>  状态:</source>
        <translation>  State:</translation>
    </message>
    <message>
        <source>  状态: %1</source>
        <translation>  State: %1</translation>
    </message>
    <message>
        <source>回复未发送 (规则 %1): %2</source>
        <translation>Reply not sent (rule %1): %2</translation>
    </message>
</context>
<context>
    <name>SerialPortInfo</name>
    <message>
        <source>本机</source>
        <translation>built-in</translation>
    </message>
    <message>
        <source>蓝牙</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>(无描述)</source>
        <translation>(no description)</translation>
    </message>
    <message>
        <source>制造商</source>
        <translation>manufacturer</translation>
    </message>
    <message>
        <source>产品</source>
        <translation>product</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>serial</translation>
    </message>
    <message>
        <source>总线 %1 地址 %2</source>
        <translation>bus %1 address %2</translation>
    </message>
    <message>
        <source>蓝牙地址</source>
        <translation>Bluetooth address</translation>
    </message>
</context>
<context>
    <name>TextEncoder</name>
    <message>
        <source>未发送: 第 %1 个字符 (%2) 是半个 UTF-16 代理对, 不是完整的字符</source>
        <translation>Not sent: character %1 (%2) is half of a UTF-16 surrogate pair, not a whole character</translation>
    </message>
    <message>
        <source>未发送: “%1” (%2, 第 %3 个字符) 无法以“%4”编码发送; 请在串口设置或工具栏的“文本编码”中选择 UTF-8 或 GB18030</source>
        <translation>Not sent: “%1” (%2, character %3) cannot be sent in the “%4” encoding; choose UTF-8 or GB18030 under “Encoding” in the port settings or the toolbar</translation>
    </message>
</context>
<context>
    <name>TextEncoding</name>
    <message>
        <source>字节</source>
        <translation>Bytes</translation>
    </message>
</context>
<context>
    <name>TextOptionsMenu</name>
    <message>
        <source>文本编码</source>
        <translation>Encoding</translation>
    </message>
    <message>
        <source>ANSI 颜色</source>
        <translation>ANSI colours</translation>
    </message>
    <message>
        <source>显示控制字符</source>
        <translation>Show control characters</translation>
    </message>
    <message>
        <source>记录时去掉 ANSI</source>
        <translation>Strip ANSI when logging</translation>
    </message>
    <message>
        <source>键盘直通</source>
        <translation>Keyboard mode</translation>
    </message>
    <message>
        <source>退格键发送 DEL (0x7F)</source>
        <translation>Backspace sends DEL (0x7F)</translation>
    </message>
    <message>
        <source>退格键发送 BS (0x08)</source>
        <translation>Backspace sends BS (0x08)</translation>
    </message>
    <message>
        <source>粘贴间隔</source>
        <translation>Paste pace</translation>
    </message>
    <message>
        <source>每字节 %1 ms</source>
        <translation>%1 ms per byte</translation>
    </message>
    <message>
        <source>退格键发送</source>
        <translation>Backspace sends</translation>
    </message>
</context>
<context>
    <name>WHBtn</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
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
        <source>删除</source>
        <translation>Delete</translation>
    </message>
</context>
</TS>
