<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>CircleLoadingProgressBar</name>
    <message>
        <source>str_loading</source>
        <translation>加载中...</translation>
    </message>
</context>
<context>
    <name>ConnectServerHelper</name>
    <message>
        <source>unknow device</source>
        <translation> </translation>
    </message>
</context>
<context>
    <name>DialogCheckPort</name>
    <message>
        <source>Dialog</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>str_close_server</source>
        <translation>错误！端口被占用，请退出 Tavelo 接收端</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>check portting</source>
        <translation>正在等待端口释放...</translation>
    </message>
</context>
<context>
    <name>DialogPassword</name>
    <message>
        <source>Dialog</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>inputPS</source>
        <translation>请输入密码</translation>
    </message>
    <message>
        <source>input %1 password</source>
        <translation>请输入 %1 的密码</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>输入不能为空！</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>loading</source>
        <translation>加载中...</translation>
    </message>
    <message>
        <source>keep_same_network</source>
        <translation>输入错误或未连接到同一网络</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重新输入</translation>
    </message>
    <message>
        <source>please_retry</source>
        <translation>请重新输入</translation>
    </message>
    <message>
        <source>input password</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IPCtrl</name>
    <message>
        <source>Frame</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>.</source>
        <translation>.</translation>
    </message>
</context>
<context>
    <name>OpenWindow</name>
    <message>
        <source>Dialog</source>
        <translation>Tavelo</translation>
    </message>
</context>
<context>
    <name>PassWorddialog</name>
    <message>
        <source>Dialog</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>str_input_password</source>
        <translation>请输入密码</translation>
    </message>
    <message>
        <source>str_password_erro</source>
        <translation>密码错误！</translation>
    </message>
    <message>
        <source>str_loard...</source>
        <translation>验证中...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateMessageDialog</name>
    <message>
        <source>updateTip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>UpdateProgressDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>%L1 Bytes</source>
        <translation>%L1 字节</translation>
    </message>
    <message>
        <source>%L1 KB</source>
        <translation>%L1 KB</translation>
    </message>
    <message>
        <source>%L1 MB</source>
        <translation>%L1 MB</translation>
    </message>
    <message>
        <source>%L1 GB</source>
        <translation>%L1 GB</translation>
    </message>
    <message>
        <source>Updating</source>
        <translation>下载中</translation>
    </message>
    <message>
        <source>DownloadError</source>
        <translation>下载错误！</translation>
    </message>
    <message>
        <source>CheckingFile</source>
        <translation>正在检查文件</translation>
    </message>
    <message>
        <source>CheckingFileFailed</source>
        <translation>文件检查失败！</translation>
    </message>
</context>
<context>
    <name>VexoraClientMain</name>
    <message>
        <source>Tavelo</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Screen casting</source>
        <translation>屏幕投射</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
</context>
<context>
    <name>messageBox</name>
    <message>
        <source>str_ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>str_version</source>
        <translation>版本：</translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. 保留所有权利。</translation>
    </message>
    <message>
        <source>str_company_website</source>
        <translation>网站：</translation>
    </message>
</context>
</TS>
