<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
<context>
    <name>CircleLoadingProgressBar</name>
    <message>
        <source>str_loading</source>
        <translation>読み込み中...</translation>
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
        <translation>履歴デバイス一覧</translation>
    </message>
    <message>
        <source>str_devices_list</source>
        <translation>デバイス一覧</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>入力は空にできません！</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>IPまたはPINコードを入力して接続</translation>
    </message>
</context>
<context>
    <name>DevieceNotFoundWidget</name>
    <message>
        <source>History</source>
        <translation>履歴デバイス一覧</translation>
    </message>
    <message>
        <source>str_connect_same_net</source>
        <translation>レシーバーと同じネットワークに接続してください</translation>
    </message>
    <message>
        <source>Screening guide</source>
        <translation>キャストガイド</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>入力は空にできません！</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>IPまたはPINコードを入力して接続</translation>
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
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>update</source>
        <translation>アップデートを確認</translation>
    </message>
    <message>
        <source>policy</source>
        <translation>プライバシーポリシー</translation>
    </message>
    <message>
        <source>protocol</source>
        <translation>サービス利用規約</translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. 無断複写・転載を禁じます。</translation>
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
        <translation>名前</translation>
    </message>
    <message>
        <source>name show server</source>
        <translation>この名前が受信側に表示されます</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>入力は空にできません！</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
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
        <translation>エラー！ポートが使用中です。Tavelo レシーバーを終了してください</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>check portting</source>
        <translation>ポートの解放を待っています...</translation>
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
        <translation>ショートカットキーを押してください</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>なし</translation>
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
        <translation>Tavelo を初めて実行するときはドライバーのインストールが必要です。インストールしないと仮想拡張画面を使用できません。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>インストール</translation>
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
        <translation>接続中...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>アップデートを確認中...</translation>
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
        <translation>パスワードを入力してください</translation>
    </message>
    <message>
        <source>input %1 password</source>
        <translation>%1 のパスワードを入力してください</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>入力は空にできません！</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>loading</source>
        <translation>読み込み中...</translation>
    </message>
    <message>
        <source>keep_same_network</source>
        <translation>入力が正しくないか、同じネットワークに接続されていません</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>再入力</translation>
    </message>
    <message>
        <source>please_retry</source>
        <translation>もう一度入力してください</translation>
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
        <translation>拒否</translation>
    </message>
    <message>
        <source>Accpet</source>
        <translation>承諾</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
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
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>ReconnectingTip01</source>
        <translation>ネットワークエラー！再接続中: %1（合計: %2）</translation>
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
        <translation>ショートカットキー</translation>
    </message>
    <message>
        <source>start_stop_share</source>
        <translation>共有の開始/停止</translation>
    </message>
    <message>
        <source>ctr+e</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>pause_resume</source>
        <translation>共有の一時停止/再開</translation>
    </message>
    <message>
        <source>keep_mute</source>
        <translation>ミュート</translation>
    </message>
    <message>
        <source>toDefault</source>
        <translation>既定値に戻す</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>なし</translation>
    </message>
</context>
<context>
    <name>DrawControlDialog</name>
    <message>
        <source>Dialog</source>
        <translation>描画ツール</translation>
    </message>
</context>
<context>
    <name>HistoryWidget</name>
    <message>
        <source>empty history</source>
        <translation>デバイスが見つかりません</translation>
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
        <translation>パスワードを入力</translation>
    </message>
    <message>
        <source>str_password_erro</source>
        <translation>パスワードが違います！</translation>
    </message>
    <message>
        <source>str_loard...</source>
        <translation>確認中...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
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
        <translation>受信側でこの機能が無効になっています！</translation>
    </message>
</context>
<context>
    <name>StartMirror</name>
    <message>
        <source>str_chose_window_hint</source>
        <translation>アプリのウィンドウを選択してください</translation>
    </message>
    <message>
        <source>str_screen_mirror</source>
        <translation>画面全体</translation>
    </message>
    <message>
        <source>str_expand_screen</source>
        <translation>拡張画面</translation>
    </message>
    <message>
        <source>str_return</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>str_mirror_start</source>
        <translation>アプリのウィンドウを共有</translation>
    </message>
</context>
<context>
    <name>StartupNotices</name>
    <message>
        <source>No sound server found: casts run without sound.</source>
        <translation>サウンドサーバーがありません。キャストは音声なしになります。</translation>
    </message>
    <message>
        <source>Wayland session: Tavelo sees only the windows of X11 programs, so a cast cannot show your desktop. To cast the screen, log in to an Xorg session.</source>
        <translation>Wayland セッションです。Tavelo は X11 プログラムのウィンドウしか見えないため、デスクトップをキャストできません。画面をキャストするには Xorg セッションでログインしてください。</translation>
    </message>
</context>
<context>
    <name>UpdateMessageDialog</name>
    <message>
        <source>updateTip</source>
        <translation>お知らせ</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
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
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>%L1 Bytes</source>
        <translation>%L1 バイト</translation>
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
        <translation>ダウンロード中</translation>
    </message>
    <message>
        <source>DownloadError</source>
        <translation>ダウンロードエラー！</translation>
    </message>
    <message>
        <source>CheckingFile</source>
        <translation>ファイルを確認中</translation>
    </message>
    <message>
        <source>CheckingFileFailed</source>
        <translation>ファイルの確認に失敗しました！</translation>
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
        <translation>接続先:</translation>
    </message>
    <message>
        <source>fullscreen</source>
        <translation>全画面</translation>
    </message>
    <message>
        <source>shortcut</source>
        <translation>ショートカット</translation>
    </message>
    <message>
        <source>dirsconnect</source>
        <translation>切断</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>共有の準備ができました</translation>
    </message>
    <message>
        <source>share</source>
        <translation>画面を共有</translation>
    </message>
    <message>
        <source>tv_mirror</source>
        <translation>DE Derivo</translation>
    </message>
    <message>
        <source>source</source>
        <translation>ソース: </translation>
    </message>
    <message>
        <source>str_loading</source>
        <translation>接続中…</translation>
    </message>
    <message>
        <source>casting</source>
        <translation>共有中</translation>
    </message>
    <message>
        <source>Connectting</source>
        <translation>接続中...</translation>
    </message>
    <message>
        <source>connect time out!!</source>
        <translation>接続がタイムアウトしました！</translation>
    </message>
    <message>
        <source>Please stop DE Derivo first!</source>
        <translation>先に DE Derivo を停止してください！</translation>
    </message>
    <message>
        <source>request cast</source>
        <translation>画面共有のリクエスト</translation>
    </message>
    <message>
        <source>has stop mirror</source>
        <translation>一時停止中</translation>
    </message>
    <message>
        <source>cast result</source>
        <translation>リクエストの結果</translation>
    </message>
    <message>
        <source>Request is refused!</source>
        <translation>リクエストが拒否されました！</translation>
    </message>
    <message>
        <source>Request timeout!</source>
        <translation>リクエストがタイムアウトしました！</translation>
    </message>
    <message>
        <source>invite cast</source>
        <translation>画面共有への招待</translation>
    </message>
    <message>
        <source>%1,invite cast</source>
        <translation>%1 から画面共有に招待されています</translation>
    </message>
    <message>
        <source>request mirror</source>
        <translation>DE Derivo のリクエスト</translation>
    </message>
    <message>
        <source>Waiting for cast permission...</source>
        <translation>許可を待っています…</translation>
    </message>
    <message>
        <source>quanxian</source>
        <translation>権限</translation>
    </message>
    <message>
        <source>Server has disabled this feature!</source>
        <translation>受信側でこの機能が無効になっています！</translation>
    </message>
    <message>
        <source>share screen</source>
        <translation>全画面を共有</translation>
    </message>
    <message>
        <source>share extend</source>
        <translation>拡張画面を共有</translation>
    </message>
    <message>
        <source>share appliction</source>
        <translation>アプリのウィンドウを共有</translation>
    </message>
    <message>
        <source>restore</source>
        <translation>元に戻す</translation>
    </message>
    <message>
        <source>Screen record of the Receiver is occupied</source>
        <translation>受信側のハードウェアエンコードリソースが使用中です。DE Derivo をもう一度開始してください！</translation>
    </message>
    <message>
        <source>current network is Ethernet</source>
        <translation>ネットワーク：&lt;イーサネット&gt;</translation>
    </message>
    <message>
        <source>network error</source>
        <translation>ネットワークエラー！ネットワーク接続を確認してください</translation>
    </message>
    <message>
        <source>current network %1</source>
        <translation>ネットワーク：%1</translation>
    </message>
    <message>
        <source>The current version is the latest version</source>
        <translation>最新バージョンです</translation>
    </message>
    <message>
        <source>The current update is network error!</source>
        <translation>サーバーにアクセスできません！ネットワークを確認してもう一度お試しください</translation>
    </message>
    <message>
        <source>Add a shortcut to the desktop for %1</source>
        <translation>%1 のショートカットをデスクトップに作成</translation>
    </message>
    <message>
        <source>create %1 shortcut success</source>
        <translation>%1 のショートカットをデスクトップに作成しました。</translation>
    </message>
    <message>
        <source>create shortcut fail</source>
        <translation>ショートカットを作成できませんでした！</translation>
    </message>
    <message>
        <source>The file cannot be pushed: no network port is free for it.</source>
        <translation>ファイルを送信できません: 空いているネットワークポートがありません。</translation>
    </message>
    <message>
        <source>openfile</source>
        <translation>ファイルを送信</translation>
    </message>
    <message>
        <source>Auto Accept</source>
        <translation>自動で承認</translation>
    </message>
    <message>
        <source>need Auth</source>
        <translation>通知する</translation>
    </message>
    <message>
        <source>str_virtual_sound</source>
        <translation>仮想オーディオケーブル</translation>
    </message>
    <message>
        <source>str_InviteCast</source>
        <translation>ミラーリングの招待</translation>
    </message>
    <message>
        <source>device_name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>shortCut</source>
        <translation>ショートカットキー</translation>
    </message>
    <message>
        <source>about</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>open</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>exit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>GetLog</source>
        <translation>ログを取得</translation>
    </message>
    <message>
        <source>str_help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Vexora Client</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>The extended screen needs a spare virtual output (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>拡張画面には空いている仮想出力が必要です（README の &quot;What it does not do on Linux&quot; を参照）。画面全体を共有します。</translation>
    </message>
    <message>
        <source>The extended screen needs the remote-control service VSystemRemoteService (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>拡張画面にはリモート制御サービス VSystemRemoteService が必要です（README の &quot;What it does not do on Linux&quot; を参照）。画面全体を共有します。</translation>
    </message>
    <message>
        <source>The log folder could not be opened. The logs are in:
%1</source>
        <translation>ログフォルダーを開けませんでした。ログの場所:
%1</translation>
    </message>
</context>
<context>
    <name>VexoraDeviceItemWidget</name>
    <message>
        <source>connect</source>
        <translation>接続</translation>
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
        <translation>読み込み中...</translation>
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
        <translation>読み込み中...</translation>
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
        <translation>バージョン: </translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. 無断複写・転載を禁じます。</translation>
    </message>
    <message>
        <source>str_company_website</source>
        <translation>Web サイト: </translation>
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
