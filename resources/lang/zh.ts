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
    <name>DevicesWidget</name>
    <message>
        <source>History</source>
        <translation>历史设备列表</translation>
    </message>
    <message>
        <source>str_devices_list</source>
        <translation>设备列表</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>输入不能为空！</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>输入IP或PIN码连接</translation>
    </message>
</context>
<context>
    <name>DevieceNotFoundWidget</name>
    <message>
        <source>History</source>
        <translation>历史设备列表</translation>
    </message>
    <message>
        <source>str_connect_same_net</source>
        <translation>请确保与接收端连接同一网络</translation>
    </message>
    <message>
        <source>Screening guide</source>
        <translation>投屏指南</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>输入不能为空！</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>输入IP或PIN码连接</translation>
    </message>
</context>
<context>
    <name>DialogAbout</name>
    <message>
        <source>Dialog</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>update</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>policy</source>
        <translation>隐私政策</translation>
    </message>
    <message>
        <source>protocol</source>
        <translation>服务协议</translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. 保留所有权利。</translation>
    </message>
    <message>
        <source>Ver:%1</source>
        <translation>v%1</translation>
    </message>
</context>
<context>
    <name>DialogChangeName</name>
    <message>
        <source>Dialog</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>name show server</source>
        <translation>您的名称将显示在接收端</translation>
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
    <name>DialogGetShorCut</name>
    <message>
        <source>Dialog</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>please input shortcut </source>
        <translation>请按下快捷键</translation>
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
        <source>NONE</source>
        <translation>无</translation>
    </message>
</context>
<context>
    <name>DialogInstallDriver</name>
    <message>
        <source>Dialog</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>install_driver</source>
        <translation>首次运行 Tavelo 需要安装驱动，否则无法使用虚拟扩展屏幕。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>安装</translation>
    </message>
</context>
<context>
    <name>DialogLoading</name>
    <message>
        <source>Dialog</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Connectting</source>
        <translation>正在连接...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>正在检查更新...</translation>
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
    <name>DialogPublic</name>
    <message>
        <source>Dialog</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>拒绝</translation>
    </message>
    <message>
        <source>Accpet</source>
        <translation>接受</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>DialogReconnect</name>
    <message>
        <source>Dialog</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>ReconnectingTip01</source>
        <translation>网络错误！正在重新连接：%1（共 %2 次）</translation>
    </message>
</context>
<context>
    <name>DialogShortcut</name>
    <message>
        <source>Dialog</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Shortcut Keys</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>start_stop_share</source>
        <translation>开始/停止共享</translation>
    </message>
    <message>
        <source>ctr+e</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>pause_resume</source>
        <translation>暂停/恢复共享</translation>
    </message>
    <message>
        <source>keep_mute</source>
        <translation>静音</translation>
    </message>
    <message>
        <source>toDefault</source>
        <translation>恢复默认</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>无</translation>
    </message>
</context>
<context>
    <name>DrawControlDialog</name>
    <message>
        <source>Dialog</source>
        <translation>绘图工具</translation>
    </message>
</context>
<context>
    <name>HistoryWidget</name>
    <message>
        <source>empty history</source>
        <translation>未发现设备</translation>
    </message>
</context>
<context>
    <name>IPConnectHistoryItem</name>
    <message>
        <source>%1 </source>
        <translation>%1 </translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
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
    <name>PreviewDrawWidget</name>
    <message>
        <source>Form</source>
        <translation>Tavelo</translation>
    </message>
</context>
<context>
    <name>PreviewWindow</name>
    <message>
        <source>Server has disabled this feature!</source>
        <translation>接收端已禁用此功能！</translation>
    </message>
</context>
<context>
    <name>StartMirror</name>
    <message>
        <source>str_chose_window_hint</source>
        <translation>请选择应用窗口</translation>
    </message>
    <message>
        <source>str_screen_mirror</source>
        <translation>整个屏幕</translation>
    </message>
    <message>
        <source>str_expand_screen</source>
        <translation>扩展屏幕</translation>
    </message>
    <message>
        <source>str_return</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>str_mirror_start</source>
        <translation>共享应用窗口</translation>
    </message>
</context>
<context>
    <name>StartupNotices</name>
    <message>
        <source>No sound server found: casts run without sound.</source>
        <translation>未找到声音服务器：投屏将没有声音。</translation>
    </message>
    <message>
        <source>Wayland session: Tavelo sees only the windows of X11 programs, so a cast cannot show your desktop. To cast the screen, log in to an Xorg session.</source>
        <translation>当前是 Wayland 会话：Tavelo 只能看到 X11 程序的窗口，因此投屏无法显示您的桌面。请使用 Xorg 会话登录以投放屏幕。</translation>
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
        <source>MainWindow</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Connect_to</source>
        <translation>已连接到：</translation>
    </message>
    <message>
        <source>fullscreen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>shortcut</source>
        <translation>快捷方式</translation>
    </message>
    <message>
        <source>dirsconnect</source>
        <translation>断开连接</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>准备共享</translation>
    </message>
    <message>
        <source>share</source>
        <translation>共享屏幕</translation>
    </message>
    <message>
        <source>tv_mirror</source>
        <translation>DE Derivo</translation>
    </message>
    <message>
        <source>source</source>
        <translation>来源：</translation>
    </message>
    <message>
        <source>str_loading</source>
        <translation>连接中…</translation>
    </message>
    <message>
        <source>casting</source>
        <translation>共享中</translation>
    </message>
    <message>
        <source>Connectting</source>
        <translation>正在连接...</translation>
    </message>
    <message>
        <source>connect time out!!</source>
        <translation>连接超时！</translation>
    </message>
    <message>
        <source>Please stop DE Derivo first!</source>
        <translation>请先停止 DE Derivo！</translation>
    </message>
    <message>
        <source>request cast</source>
        <translation>共享屏幕请求</translation>
    </message>
    <message>
        <source>has stop mirror</source>
        <translation>已暂停</translation>
    </message>
    <message>
        <source>cast result</source>
        <translation>请求结果</translation>
    </message>
    <message>
        <source>Request is refused!</source>
        <translation>请求已被拒绝！</translation>
    </message>
    <message>
        <source>Request timeout!</source>
        <translation>请求超时！</translation>
    </message>
    <message>
        <source>invite cast</source>
        <translation>共享屏幕邀请</translation>
    </message>
    <message>
        <source>%1,invite cast</source>
        <translation>%1 邀请您共享屏幕</translation>
    </message>
    <message>
        <source>request mirror</source>
        <translation>DE Derivo 请求</translation>
    </message>
    <message>
        <source>Waiting for cast permission...</source>
        <translation>正在等待许可…</translation>
    </message>
    <message>
        <source>quanxian</source>
        <translation>权限</translation>
    </message>
    <message>
        <source>Server has disabled this feature!</source>
        <translation>接收端已禁用此功能！</translation>
    </message>
    <message>
        <source>share screen</source>
        <translation>共享全屏</translation>
    </message>
    <message>
        <source>share extend</source>
        <translation>共享扩展屏幕</translation>
    </message>
    <message>
        <source>share appliction</source>
        <translation>共享应用窗口</translation>
    </message>
    <message>
        <source>restore</source>
        <translation>还原</translation>
    </message>
    <message>
        <source>Screen record of the Receiver is occupied</source>
        <translation>接收端的硬件编码资源已被占用，请重新启动 DE Derivo！</translation>
    </message>
    <message>
        <source>current network is Ethernet</source>
        <translation>网络：&lt;以太网&gt;</translation>
    </message>
    <message>
        <source>network error</source>
        <translation>网络错误！请检查网络连接</translation>
    </message>
    <message>
        <source>current network %1</source>
        <translation>网络：%1</translation>
    </message>
    <message>
        <source>The current version is the latest version</source>
        <translation>当前已是最新版本</translation>
    </message>
    <message>
        <source>The current update is network error!</source>
        <translation>无法访问服务器！请检查网络后重试</translation>
    </message>
    <message>
        <source>Add a shortcut to the desktop for %1</source>
        <translation>在桌面创建 %1 的快捷方式</translation>
    </message>
    <message>
        <source>create %1 shortcut success</source>
        <translation>已在桌面创建 %1 的快捷方式。</translation>
    </message>
    <message>
        <source>create shortcut fail</source>
        <translation>创建快捷方式失败！</translation>
    </message>
    <message>
        <source>The file cannot be pushed: no network port is free for it.</source>
        <translation>无法推送文件：没有可用的网络端口。</translation>
    </message>
    <message>
        <source>openfile</source>
        <translation>推送文件</translation>
    </message>
    <message>
        <source>Auto Accept</source>
        <translation>自动接受</translation>
    </message>
    <message>
        <source>need Auth</source>
        <translation>通知我</translation>
    </message>
    <message>
        <source>str_virtual_sound</source>
        <translation>虚拟音频线</translation>
    </message>
    <message>
        <source>str_InviteCast</source>
        <translation>镜像投屏邀请</translation>
    </message>
    <message>
        <source>device_name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>shortCut</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>about</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>GetLog</source>
        <translation>获取日志</translation>
    </message>
    <message>
        <source>str_help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Vexora Client</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>The extended screen needs a spare virtual output (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>扩展屏幕需要一个空闲的虚拟输出（参见 README 中的 &quot;What it does not do on Linux&quot;）。将共享整个屏幕。</translation>
    </message>
    <message>
        <source>The extended screen needs the remote-control service VSystemRemoteService (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>扩展屏幕需要远程控制服务 VSystemRemoteService（参见 README 中的 &quot;What it does not do on Linux&quot;）。将共享整个屏幕。</translation>
    </message>
    <message>
        <source>The log folder could not be opened. The logs are in:
%1</source>
        <translation>无法打开日志文件夹。日志位于：
%1</translation>
    </message>
</context>
<context>
    <name>VexoraDeviceItemWidget</name>
    <message>
        <source>connect</source>
        <translation>连接</translation>
    </message>
</context>
<context>
    <name>desktop_preview</name>
    <message>
        <source>Tessmora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>加载中...</translation>
    </message>
</context>
<context>
    <name>desktop_preview_toolbar</name>
    <message>
        <source>Form</source>
        <translation>Tavelo</translation>
    </message>
</context>
<context>
    <name>desktop_preview_v2</name>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Loading desktop...</source>
        <translation>加载中...</translation>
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
<context>
    <name>widget_voice</name>
    <message>
        <source>Form</source>
        <translation>Tavelo</translation>
    </message>
</context>
</TS>
