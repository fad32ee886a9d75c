<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AutoReply</name>
    <message>
        <source>完全匹配</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>包头匹配</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>包尾匹配</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>包含数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JS脚本</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>任意输入</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AutoReplyManager</name>
    <message>
        <source>名称重复!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgAutorplItem</name>
    <message>
        <source>匹配关系:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JS接口函数: function parse(recv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入参数: recv类型为串口接收到的数据数组, 如: [0x01, 0x02]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>函数返回: 可以有2种类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>    1.直接返回发送到串口的回复数据，类型数组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>    2.返回结构型数据{&apos;rpl&apos;:[0x01, 0x02], &apos;log&apos;:&quot;xxxxxxx&quot;}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>        rpl--发送到串口的回复数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>        log--保存到jsLog文件中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收数据:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送数据:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgAutorplList</name>
    <message>
        <source>名称:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>添加匹配规则</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑自动应答</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定删除自动应答吗?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入名称!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgAutorplManager</name>
    <message>
        <source>添加自动应答</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名称:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动应答列表编辑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定删除自动应答: %1 吗?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgComEdit</name>
    <message>
        <source>串口:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据位:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止位:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校验位:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>成帧间隔:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgComSave</name>
    <message>
        <source>请输入保存文件</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgQuickCmdEdit</name>
    <message>
        <source>名称:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送数据:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入发送数据!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入名称!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgSetup</name>
    <message>
        <source>数据记录文件名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JS脚本记录文件名</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ItemAutoReplyButton</name>
    <message>
        <source>管理</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>应答使能</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>应答禁用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动应答: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未启用应答</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定不启用自动应答?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先添加自动应答!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择自动应答</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动应答管理</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ItemComCard</name>
    <message>
        <source>接收计数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送计数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清零</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>断开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ItemPlotView</name>
    <message>
        <source>等待数据：收到的每行文本中的数字，或脚本返回的 plot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>第 %1 行</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ItemRecvView</name>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ItemSearchBar</name>
    <message>
        <source>搜索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ItemTemplateLegend</name>
    <message>
        <source>%h - 时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%Y - 年</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%m - 分</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%M - 月</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%s - 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%D - 日</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PageMain</name>
    <message>
        <source>添加串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动应答管理</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>软件设置</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PnlCom</name>
    <message>
        <source>16进制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间戳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示发送内容</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>窗口显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>滚动显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>搜索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入保存的文件</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PnlComSend</name>
    <message>
        <source>16进制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加回车</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>循环发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入发送内容!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PnlHeader</name>
    <message>
        <source>添加串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动应答管理</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>软件设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出程序吗?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PnlList</name>
    <message>
        <source>还没有串口。
点击标题栏右侧的 ⊕ 添加串口。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接失败!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定删除串口: %1 吗?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PnlPlot</name>
    <message>
        <source>曲线图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 分钟</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最近 1000 点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最近 10000 点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>窗口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>横轴</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清除曲线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>继续</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>暂停</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已暂停，已收 %1 行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PnlQuickButtons</name>
    <message>
        <source>请先连接串口!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>快捷发送编辑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定删除快捷发送吗?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PnlRight</name>
    <message>
        <source>点击左侧的串口卡片，在这里打开它的终端。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WHBtn</name>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
