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
</context>
<context>
    <name>AutoReplyManager</name>
    <message>
        <source>名称重复!</source>
        <translation>That name is already in use.</translation>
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
