<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en_US">
<context>
    <name>CircleLoadingProgressBar</name>
    <message>
        <source>str_loading</source>
        <translation>載入中...</translation>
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
        <translation>歷史裝置清單</translation>
    </message>
    <message>
        <source>str_devices_list</source>
        <translation>裝置清單</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>輸入不能為空！</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>輸入IP或PIN碼連線</translation>
    </message>
</context>
<context>
    <name>DevieceNotFoundWidget</name>
    <message>
        <source>History</source>
        <translation>歷史裝置清單</translation>
    </message>
    <message>
        <source>str_connect_same_net</source>
        <translation>請確保與接收端連線同一網路</translation>
    </message>
    <message>
        <source>Screening guide</source>
        <translation>投影指南</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>輸入不能為空！</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>輸入IP或PIN碼連線</translation>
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
        <translation>關於</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>update</source>
        <translation>檢查更新</translation>
    </message>
    <message>
        <source>policy</source>
        <translation>隱私權政策</translation>
    </message>
    <message>
        <source>protocol</source>
        <translation>服務協議</translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. 版權所有。</translation>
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
        <translation>名稱</translation>
    </message>
    <message>
        <source>name show server</source>
        <translation>您的名稱將顯示在接收端</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>輸入不能為空！</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>錯誤！連接埠已被佔用，請退出 Tavelo 接收端</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>check portting</source>
        <translation>正在等待連接埠釋放...</translation>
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
        <translation>請按下快速鍵</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>無</translation>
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
        <translation>首次執行 Tavelo 需要安裝驅動程式，否則無法使用虛擬延伸螢幕。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>安裝</translation>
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
        <translation>連線中...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>正在檢查更新...</translation>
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
        <translation>請輸入密碼</translation>
    </message>
    <message>
        <source>input %1 password</source>
        <translation>請輸入 %1 的密碼</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>輸入不能為空！</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>loading</source>
        <translation>載入中...</translation>
    </message>
    <message>
        <source>keep_same_network</source>
        <translation>輸入錯誤或未連接到同一網路</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重新輸入</translation>
    </message>
    <message>
        <source>please_retry</source>
        <translation>請重新輸入</translation>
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
        <translation>拒絕</translation>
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
        <translation>確定</translation>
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
        <translation>網路錯誤！正在重新連線：%1（共 %2 次）</translation>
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
        <translation>快速鍵</translation>
    </message>
    <message>
        <source>start_stop_share</source>
        <translation>開始/停止分享</translation>
    </message>
    <message>
        <source>ctr+e</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>pause_resume</source>
        <translation>暫停/恢復分享</translation>
    </message>
    <message>
        <source>keep_mute</source>
        <translation>靜音</translation>
    </message>
    <message>
        <source>toDefault</source>
        <translation>還原預設值</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>無</translation>
    </message>
</context>
<context>
    <name>DrawControlDialog</name>
    <message>
        <source>Dialog</source>
        <translation>繪圖工具</translation>
    </message>
</context>
<context>
    <name>HistoryWidget</name>
    <message>
        <source>empty history</source>
        <translation>未發現裝置</translation>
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
        <translation>請輸入密碼</translation>
    </message>
    <message>
        <source>str_password_erro</source>
        <translation>密碼錯誤！</translation>
    </message>
    <message>
        <source>str_loard...</source>
        <translation>驗證中...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>接收端已停用此功能！</translation>
    </message>
</context>
<context>
    <name>StartMirror</name>
    <message>
        <source>str_chose_window_hint</source>
        <translation>請選擇應用程式視窗</translation>
    </message>
    <message>
        <source>str_screen_mirror</source>
        <translation>整個螢幕</translation>
    </message>
    <message>
        <source>str_expand_screen</source>
        <translation>延伸螢幕</translation>
    </message>
    <message>
        <source>str_return</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>str_mirror_start</source>
        <translation>分享應用程式視窗</translation>
    </message>
</context>
<context>
    <name>StartupNotices</name>
    <message>
        <source>No sound server found: casts run without sound.</source>
        <translation>找不到音效伺服器：投放畫面將沒有聲音。</translation>
    </message>
    <message>
        <source>Wayland session: Tavelo sees only the windows of X11 programs, so a cast cannot show your desktop. To cast the screen, log in to an Xorg session.</source>
        <translation>目前是 Wayland 工作階段：Tavelo 只能看到 X11 程式的視窗，因此投放畫面無法顯示您的桌面。請以 Xorg 工作階段登入以投放螢幕。</translation>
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
        <translation>%L1 位元組</translation>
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
        <translation>下載中</translation>
    </message>
    <message>
        <source>DownloadError</source>
        <translation>下載錯誤！</translation>
    </message>
    <message>
        <source>CheckingFile</source>
        <translation>正在檢查檔案</translation>
    </message>
    <message>
        <source>CheckingFileFailed</source>
        <translation>檔案檢查失敗！</translation>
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
        <translation>已連線到：</translation>
    </message>
    <message>
        <source>fullscreen</source>
        <translation>全螢幕</translation>
    </message>
    <message>
        <source>shortcut</source>
        <translation>捷徑</translation>
    </message>
    <message>
        <source>dirsconnect</source>
        <translation>中斷連線</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>準備分享</translation>
    </message>
    <message>
        <source>share</source>
        <translation>分享螢幕</translation>
    </message>
    <message>
        <source>tv_mirror</source>
        <translation>DE Derivo</translation>
    </message>
    <message>
        <source>source</source>
        <translation>來源：</translation>
    </message>
    <message>
        <source>str_loading</source>
        <translation>連線中…</translation>
    </message>
    <message>
        <source>casting</source>
        <translation>分享中</translation>
    </message>
    <message>
        <source>Connectting</source>
        <translation>連線中...</translation>
    </message>
    <message>
        <source>connect time out!!</source>
        <translation>連線逾時！</translation>
    </message>
    <message>
        <source>Please stop DE Derivo first!</source>
        <translation>請先停止 DE Derivo！</translation>
    </message>
    <message>
        <source>request cast</source>
        <translation>分享螢幕請求</translation>
    </message>
    <message>
        <source>has stop mirror</source>
        <translation>已暫停</translation>
    </message>
    <message>
        <source>cast result</source>
        <translation>請求結果</translation>
    </message>
    <message>
        <source>Request is refused!</source>
        <translation>請求已被拒絕！</translation>
    </message>
    <message>
        <source>Request timeout!</source>
        <translation>請求逾時！</translation>
    </message>
    <message>
        <source>invite cast</source>
        <translation>分享螢幕邀請</translation>
    </message>
    <message>
        <source>%1,invite cast</source>
        <translation>%1 邀請您分享螢幕</translation>
    </message>
    <message>
        <source>request mirror</source>
        <translation>DE Derivo 請求</translation>
    </message>
    <message>
        <source>Waiting for cast permission...</source>
        <translation>正在等待許可…</translation>
    </message>
    <message>
        <source>quanxian</source>
        <translation>權限</translation>
    </message>
    <message>
        <source>Server has disabled this feature!</source>
        <translation>接收端已停用此功能！</translation>
    </message>
    <message>
        <source>share screen</source>
        <translation>共用全螢幕</translation>
    </message>
    <message>
        <source>share extend</source>
        <translation>共用延伸螢幕</translation>
    </message>
    <message>
        <source>share appliction</source>
        <translation>共用應用程式視窗</translation>
    </message>
    <message>
        <source>restore</source>
        <translation>還原</translation>
    </message>
    <message>
        <source>Screen record of the Receiver is occupied</source>
        <translation>接收端的硬體編碼資源已被佔用，請重新啟動 DE Derivo！</translation>
    </message>
    <message>
        <source>current network is Ethernet</source>
        <translation>網路：&lt;乙太網路&gt;</translation>
    </message>
    <message>
        <source>network error</source>
        <translation>網路錯誤！請檢查網路連線</translation>
    </message>
    <message>
        <source>current network %1</source>
        <translation>網路：%1</translation>
    </message>
    <message>
        <source>The current version is the latest version</source>
        <translation>目前已是最新版本</translation>
    </message>
    <message>
        <source>The current update is network error!</source>
        <translation>無法存取伺服器！請檢查網路後再試一次</translation>
    </message>
    <message>
        <source>Add a shortcut to the desktop for %1</source>
        <translation>在桌面建立 %1 的捷徑</translation>
    </message>
    <message>
        <source>create %1 shortcut success</source>
        <translation>已在桌面建立 %1 的捷徑。</translation>
    </message>
    <message>
        <source>create shortcut fail</source>
        <translation>建立捷徑失敗！</translation>
    </message>
    <message>
        <source>The file cannot be pushed: no network port is free for it.</source>
        <translation>無法推送檔案：沒有可用的網路連接埠。</translation>
    </message>
    <message>
        <source>openfile</source>
        <translation>推送檔案</translation>
    </message>
    <message>
        <source>Auto Accept</source>
        <translation>自動接受</translation>
    </message>
    <message>
        <source>need Auth</source>
        <translation>通知我</translation>
    </message>
    <message>
        <source>str_virtual_sound</source>
        <translation>虛擬音訊線</translation>
    </message>
    <message>
        <source>str_InviteCast</source>
        <translation>鏡像投屏邀請</translation>
    </message>
    <message>
        <source>device_name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>shortCut</source>
        <translation>快速鍵</translation>
    </message>
    <message>
        <source>about</source>
        <translation>關於</translation>
    </message>
    <message>
        <source>open</source>
        <translation>開啟</translation>
    </message>
    <message>
        <source>exit</source>
        <translation>結束</translation>
    </message>
    <message>
        <source>GetLog</source>
        <translation>取得記錄檔</translation>
    </message>
    <message>
        <source>str_help</source>
        <translation>說明</translation>
    </message>
    <message>
        <source>Vexora Client</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>The extended screen needs a spare virtual output (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>延伸螢幕需要一個空閒的虛擬輸出（請參閱 README 中的 &quot;What it does not do on Linux&quot;）。將分享整個螢幕。</translation>
    </message>
    <message>
        <source>The extended screen needs the remote-control service VSystemRemoteService (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>延伸螢幕需要遠端控制服務 VSystemRemoteService（請參閱 README 中的 &quot;What it does not do on Linux&quot;）。將分享整個螢幕。</translation>
    </message>
    <message>
        <source>The log folder could not be opened. The logs are in:
%1</source>
        <translation>無法開啟記錄檔資料夾。記錄檔位於：
%1</translation>
    </message>
</context>
<context>
    <name>VexoraDeviceItemWidget</name>
    <message>
        <source>connect</source>
        <translation>連線</translation>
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
        <translation>載入中...</translation>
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
        <translation>載入中...</translation>
    </message>
</context>
<context>
    <name>messageBox</name>
    <message>
        <source>str_ok</source>
        <translation>確定</translation>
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
        <translation>Copyright © Tavelo. 版權所有。</translation>
    </message>
    <message>
        <source>str_company_website</source>
        <translation>網站：</translation>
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
