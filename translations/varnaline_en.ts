<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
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
    <name>PnlList</name>
    <message>
        <source>还没有串口。
点击标题栏右侧的 ⊕ 添加串口。</source>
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
    <name>PnlRight</name>
    <message>
        <source>点击左侧的串口卡片，在这里打开它的终端。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
