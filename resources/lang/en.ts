<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>CircleLoadingProgressBar</name>
    <message>
        <source>str_loading</source>
        <translation>Loading...</translation>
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
        <translation>History Device List</translation>
    </message>
    <message>
        <source>str_devices_list</source>
        <translation>Device List</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Input cannot be empty!</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>Enter IP or PIN code to connect</translation>
    </message>
</context>
<context>
    <name>DevieceNotFoundWidget</name>
    <message>
        <source>History</source>
        <translation>History Device List</translation>
    </message>
    <message>
        <source>str_connect_same_net</source>
        <translation>Make sure to connect to the same network as the receiver</translation>
    </message>
    <message>
        <source>Screening guide</source>
        <translation>Cast Guide</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Input cannot be empty!</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>Enter IP or PIN code to connect</translation>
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
        <translation>About</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Check Update</translation>
    </message>
    <message>
        <source>policy</source>
        <translation>Privacy Policy</translation>
    </message>
    <message>
        <source>protocol</source>
        <translation>Service Agreement</translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. All rights reserved.</translation>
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
        <translation>Name</translation>
    </message>
    <message>
        <source>name show server</source>
        <translation>Your name will be showed on receiver</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Input cannot be empty!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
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
        <translation>Error! The port is occupied. Please exit Tavelo receiver</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>check portting</source>
        <translation>Waiting for the port release...</translation>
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
        <translation>Enter a keyboard shortcut</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>None</translation>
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
        <translation>The first time run the Tavelo need to install the driver, otherwise the virtual expansion screen can&apos;t be used.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Install</translation>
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
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>Checking for update...</translation>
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
        <translation>Please enter the password</translation>
    </message>
    <message>
        <source>input %1 password</source>
        <translation>Please enter the password for %1</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Input cannot be empty!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>loading</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>keep_same_network</source>
        <translation>Incorrect input or not connected to the same network</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Enter again</translation>
    </message>
    <message>
        <source>please_retry</source>
        <translation>Please enter again</translation>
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
        <translation>Deny</translation>
    </message>
    <message>
        <source>Accpet</source>
        <translation>Accept</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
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
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ReconnectingTip01</source>
        <translation>Network error! Reconnecting: %1 (Total : %2)</translation>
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
        <translation>Shortcut Keys</translation>
    </message>
    <message>
        <source>start_stop_share</source>
        <translation>Start/Stop Sharing</translation>
    </message>
    <message>
        <source>ctr+e</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>pause_resume</source>
        <translation>Pause/Restore Sharing</translation>
    </message>
    <message>
        <source>keep_mute</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>toDefault</source>
        <translation>Restore Defaults</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>DrawControlDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Drawing tools</translation>
    </message>
</context>
<context>
    <name>HistoryWidget</name>
    <message>
        <source>empty history</source>
        <translation>No device found</translation>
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
        <translation>Input Password</translation>
    </message>
    <message>
        <source>str_password_erro</source>
        <translation>Password error!</translation>
    </message>
    <message>
        <source>str_loard...</source>
        <translation>Verifying...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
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
        <translation>Receiver has disabled this feature!</translation>
    </message>
</context>
<context>
    <name>StartMirror</name>
    <message>
        <source>str_chose_window_hint</source>
        <translation>Please select an app window</translation>
    </message>
    <message>
        <source>str_screen_mirror</source>
        <translation>Whole screen</translation>
    </message>
    <message>
        <source>str_expand_screen</source>
        <translation>Extended screen</translation>
    </message>
    <message>
        <source>str_return</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>str_mirror_start</source>
        <translation>Share app window</translation>
    </message>
</context>
<context>
    <name>StartupNotices</name>
    <message>
        <source>No sound server found: casts run without sound.</source>
        <translation>No sound server found: casts run without sound.</translation>
    </message>
    <message>
        <source>Wayland session: Tavelo sees only the windows of X11 programs, so a cast cannot show your desktop. To cast the screen, log in to an Xorg session.</source>
        <translation>Wayland session: Tavelo sees only the windows of X11 programs, so a cast cannot show your desktop. To cast the screen, log in to an Xorg session.</translation>
    </message>
</context>
<context>
    <name>UpdateMessageDialog</name>
    <message>
        <source>updateTip</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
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
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%L1 Bytes</source>
        <translation>%L1 Bytes</translation>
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
        <translation>Downloading</translation>
    </message>
    <message>
        <source>DownloadError</source>
        <translation>Download error!</translation>
    </message>
    <message>
        <source>CheckingFile</source>
        <translation>Checking file</translation>
    </message>
    <message>
        <source>CheckingFileFailed</source>
        <translation>Check file failed!</translation>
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
        <translation>Connected to:</translation>
    </message>
    <message>
        <source>fullscreen</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>shortcut</source>
        <translation>Shortcut</translation>
    </message>
    <message>
        <source>dirsconnect</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>Ready to share</translation>
    </message>
    <message>
        <source>share</source>
        <translation>Share Screen</translation>
    </message>
    <message>
        <source>tv_mirror</source>
        <translation>DE Derivo</translation>
    </message>
    <message>
        <source>source</source>
        <translation>Source: </translation>
    </message>
    <message>
        <source>str_loading</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>casting</source>
        <translation>Sharing</translation>
    </message>
    <message>
        <source>Connectting</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>connect time out!!</source>
        <translation>Connection timeout!</translation>
    </message>
    <message>
        <source>Please stop DE Derivo first!</source>
        <translation>Please stop DE Derivo first!</translation>
    </message>
    <message>
        <source>request cast</source>
        <translation>Request for sharing screen</translation>
    </message>
    <message>
        <source>has stop mirror</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>cast result</source>
        <translation>Request result</translation>
    </message>
    <message>
        <source>Request is refused!</source>
        <translation>Request is denied!</translation>
    </message>
    <message>
        <source>Request timeout!</source>
        <translation>Request timeout!</translation>
    </message>
    <message>
        <source>invite cast</source>
        <translation>Invitation for sharing screen</translation>
    </message>
    <message>
        <source>%1,invite cast</source>
        <translation>%1 is inviting you to share screen</translation>
    </message>
    <message>
        <source>request mirror</source>
        <translation>Request for DE Derivo</translation>
    </message>
    <message>
        <source>Waiting for cast permission...</source>
        <translation>Wait for permission…</translation>
    </message>
    <message>
        <source>quanxian</source>
        <translation>Permission</translation>
    </message>
    <message>
        <source>Server has disabled this feature!</source>
        <translation>Receiver has disabled this feature!</translation>
    </message>
    <message>
        <source>share screen</source>
        <translation>Share full screen</translation>
    </message>
    <message>
        <source>share extend</source>
        <translation>Share extend screen</translation>
    </message>
    <message>
        <source>share appliction</source>
        <translation>Share app window</translation>
    </message>
    <message>
        <source>restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Screen record of the Receiver is occupied</source>
        <translation>Hard-coding resources of the receiver are occupied.  Please start DE Derivo again!</translation>
    </message>
    <message>
        <source>current network is Ethernet</source>
        <translation>Network: &lt;Ethernet&gt;</translation>
    </message>
    <message>
        <source>network error</source>
        <translation>Network error! Please check the network connection</translation>
    </message>
    <message>
        <source>current network %1</source>
        <translation>Network: %1</translation>
    </message>
    <message>
        <source>The current version is the latest version</source>
        <translation>This is the latest version</translation>
    </message>
    <message>
        <source>The current update is network error!</source>
        <translation>Failed to access the server! Please check your network and try again</translation>
    </message>
    <message>
        <source>Add a shortcut to the desktop for %1</source>
        <translation>Create a shortcut to the desktop for %1</translation>
    </message>
    <message>
        <source>create %1 shortcut success</source>
        <translation>The shortcut for %1 was created successfully on your desktop.</translation>
    </message>
    <message>
        <source>create shortcut fail</source>
        <translation>Shortcut creation failed!</translation>
    </message>
    <message>
        <source>The file cannot be pushed: no network port is free for it.</source>
        <translation>The file cannot be pushed: no network port is free for it.</translation>
    </message>
    <message>
        <source>openfile</source>
        <translation>Push File</translation>
    </message>
    <message>
        <source>Auto Accept</source>
        <translation>Auto-accept</translation>
    </message>
    <message>
        <source>need Auth</source>
        <translation>Notify me</translation>
    </message>
    <message>
        <source>str_virtual_sound</source>
        <translation>Virtual Audio Cable</translation>
    </message>
    <message>
        <source>str_InviteCast</source>
        <translation>Invitation for Mirroring</translation>
    </message>
    <message>
        <source>device_name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>shortCut</source>
        <translation>Shortcut Keys</translation>
    </message>
    <message>
        <source>about</source>
        <translation>About</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>GetLog</source>
        <translation>Get Logs</translation>
    </message>
    <message>
        <source>str_help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Vexora Client</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>The extended screen needs a spare virtual output (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>The extended screen needs a spare virtual output (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</translation>
    </message>
    <message>
        <source>The extended screen needs the remote-control service VSystemRemoteService (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>The extended screen needs the remote-control service VSystemRemoteService (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</translation>
    </message>
    <message>
        <source>The log folder could not be opened. The logs are in:
%1</source>
        <translation>The log folder could not be opened. The logs are in:
%1</translation>
    </message>
</context>
<context>
    <name>VexoraDeviceItemWidget</name>
    <message>
        <source>connect</source>
        <translation>Connect</translation>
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
        <translation>Loading...</translation>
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
        <translation>Loading...</translation>
    </message>
</context>
<context>
    <name>messageBox</name>
    <message>
        <source>str_ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>str_version</source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. All rights reserved.</translation>
    </message>
    <message>
        <source>str_company_website</source>
        <translation>Website: </translation>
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
