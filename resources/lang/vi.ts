<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="vi_VN" sourcelanguage="en_US">
<context>
    <name>CircleLoadingProgressBar</name>
    <message>
        <source>str_loading</source>
        <translation>Đang tải...</translation>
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
        <translation>Danh sách thiết bị đã dùng</translation>
    </message>
    <message>
        <source>str_devices_list</source>
        <translation>Danh sách thiết bị</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Không được để trống!</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>Nhập IP hoặc mã PIN để kết nối</translation>
    </message>
</context>
<context>
    <name>DevieceNotFoundWidget</name>
    <message>
        <source>History</source>
        <translation>Danh sách thiết bị đã dùng</translation>
    </message>
    <message>
        <source>str_connect_same_net</source>
        <translation>Hãy kết nối cùng mạng với thiết bị nhận</translation>
    </message>
    <message>
        <source>Screening guide</source>
        <translation>Hướng dẫn trình chiếu</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Không được để trống!</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>Nhập IP hoặc mã PIN để kết nối</translation>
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
        <translation>Giới thiệu</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Kiểm tra cập nhật</translation>
    </message>
    <message>
        <source>policy</source>
        <translation>Chính sách quyền riêng tư</translation>
    </message>
    <message>
        <source>protocol</source>
        <translation>Thỏa thuận dịch vụ</translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. Bảo lưu mọi quyền.</translation>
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
        <translation>Tên</translation>
    </message>
    <message>
        <source>name show server</source>
        <translation>Tên của bạn sẽ hiển thị trên đầu thu</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Không được để trống!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Hủy</translation>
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
        <translation>Lỗi! Cổng đang bị chiếm. Vui lòng thoát bộ thu Tavelo</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Hủy</translation>
    </message>
    <message>
        <source>check portting</source>
        <translation>Đang chờ giải phóng cổng...</translation>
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
        <translation>Nhấn một phím tắt</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Hủy</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>Không có</translation>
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
        <translation>Lần đầu chạy Tavelo cần cài đặt trình điều khiển, nếu không sẽ không thể dùng màn hình mở rộng ảo.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Hủy</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Cài đặt</translation>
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
        <translation>Đang kết nối...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Hủy</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>Đang kiểm tra cập nhật...</translation>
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
        <translation>Vui lòng nhập mật khẩu</translation>
    </message>
    <message>
        <source>input %1 password</source>
        <translation>Vui lòng nhập mật khẩu cho %1</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Không được để trống!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Hủy</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>loading</source>
        <translation>Đang tải...</translation>
    </message>
    <message>
        <source>keep_same_network</source>
        <translation>Nhập sai hoặc không kết nối cùng một mạng</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Nhập lại</translation>
    </message>
    <message>
        <source>please_retry</source>
        <translation>Vui lòng nhập lại</translation>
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
        <translation>Từ chối</translation>
    </message>
    <message>
        <source>Accpet</source>
        <translation>Chấp nhận</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Hủy</translation>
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
        <translation>Hủy</translation>
    </message>
    <message>
        <source>ReconnectingTip01</source>
        <translation>Lỗi mạng! Đang kết nối lại: %1 (Tổng: %2)</translation>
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
        <translation>Phím tắt</translation>
    </message>
    <message>
        <source>start_stop_share</source>
        <translation>Bắt đầu/Dừng chia sẻ</translation>
    </message>
    <message>
        <source>ctr+e</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>pause_resume</source>
        <translation>Tạm dừng/Tiếp tục chia sẻ</translation>
    </message>
    <message>
        <source>keep_mute</source>
        <translation>Tắt tiếng</translation>
    </message>
    <message>
        <source>toDefault</source>
        <translation>Khôi phục mặc định</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>Không có</translation>
    </message>
</context>
<context>
    <name>DrawControlDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Công cụ vẽ</translation>
    </message>
</context>
<context>
    <name>HistoryWidget</name>
    <message>
        <source>empty history</source>
        <translation>Không tìm thấy thiết bị</translation>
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
        <translation>Nhập mật khẩu</translation>
    </message>
    <message>
        <source>str_password_erro</source>
        <translation>Sai mật khẩu!</translation>
    </message>
    <message>
        <source>str_loard...</source>
        <translation>Đang xác minh...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Hủy</translation>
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
        <translation>Đầu thu đã tắt tính năng này!</translation>
    </message>
</context>
<context>
    <name>StartMirror</name>
    <message>
        <source>str_chose_window_hint</source>
        <translation>Vui lòng chọn một cửa sổ ứng dụng</translation>
    </message>
    <message>
        <source>str_screen_mirror</source>
        <translation>Toàn màn hình</translation>
    </message>
    <message>
        <source>str_expand_screen</source>
        <translation>Màn hình mở rộng</translation>
    </message>
    <message>
        <source>str_return</source>
        <translation>Quay lại</translation>
    </message>
    <message>
        <source>str_mirror_start</source>
        <translation>Chia sẻ cửa sổ ứng dụng</translation>
    </message>
</context>
<context>
    <name>StartupNotices</name>
    <message>
        <source>No sound server found: casts run without sound.</source>
        <translation>Không có máy chủ âm thanh: truyền màn hình sẽ không có tiếng.</translation>
    </message>
    <message>
        <source>Wayland session: Tavelo sees only the windows of X11 programs, so a cast cannot show your desktop. To cast the screen, log in to an Xorg session.</source>
        <translation>Phiên Wayland: Tavelo chỉ thấy cửa sổ của các chương trình X11 nên không thể truyền màn hình nền. Để truyền màn hình, hãy đăng nhập phiên Xorg.</translation>
    </message>
</context>
<context>
    <name>UpdateMessageDialog</name>
    <message>
        <source>updateTip</source>
        <translation>Chú ý</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>Cập nhật</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Hủy</translation>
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
        <translation>Hủy</translation>
    </message>
    <message>
        <source>%L1 Bytes</source>
        <translation>%L1 byte</translation>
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
        <translation>Đang tải xuống</translation>
    </message>
    <message>
        <source>DownloadError</source>
        <translation>Lỗi tải xuống!</translation>
    </message>
    <message>
        <source>CheckingFile</source>
        <translation>Đang kiểm tra tệp</translation>
    </message>
    <message>
        <source>CheckingFileFailed</source>
        <translation>Kiểm tra tệp thất bại!</translation>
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
        <translation>Đã kết nối với:</translation>
    </message>
    <message>
        <source>fullscreen</source>
        <translation>Toàn màn hình</translation>
    </message>
    <message>
        <source>shortcut</source>
        <translation>Lối tắt</translation>
    </message>
    <message>
        <source>dirsconnect</source>
        <translation>Ngắt kết nối</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>Sẵn sàng chia sẻ</translation>
    </message>
    <message>
        <source>share</source>
        <translation>Chia sẻ màn hình</translation>
    </message>
    <message>
        <source>tv_mirror</source>
        <translation>DE Derivo</translation>
    </message>
    <message>
        <source>source</source>
        <translation>Nguồn: </translation>
    </message>
    <message>
        <source>str_loading</source>
        <translation>Đang kết nối…</translation>
    </message>
    <message>
        <source>casting</source>
        <translation>Đang chia sẻ</translation>
    </message>
    <message>
        <source>Connectting</source>
        <translation>Đang kết nối...</translation>
    </message>
    <message>
        <source>connect time out!!</source>
        <translation>Kết nối quá thời gian chờ!</translation>
    </message>
    <message>
        <source>Please stop DE Derivo first!</source>
        <translation>Vui lòng dừng DE Derivo trước!</translation>
    </message>
    <message>
        <source>request cast</source>
        <translation>Yêu cầu chia sẻ màn hình</translation>
    </message>
    <message>
        <source>has stop mirror</source>
        <translation>Đã tạm dừng</translation>
    </message>
    <message>
        <source>cast result</source>
        <translation>Kết quả yêu cầu</translation>
    </message>
    <message>
        <source>Request is refused!</source>
        <translation>Yêu cầu đã bị từ chối!</translation>
    </message>
    <message>
        <source>Request timeout!</source>
        <translation>Yêu cầu đã hết thời gian chờ!</translation>
    </message>
    <message>
        <source>invite cast</source>
        <translation>Lời mời chia sẻ màn hình</translation>
    </message>
    <message>
        <source>%1,invite cast</source>
        <translation>%1 mời bạn chia sẻ màn hình</translation>
    </message>
    <message>
        <source>request mirror</source>
        <translation>Yêu cầu DE Derivo</translation>
    </message>
    <message>
        <source>Waiting for cast permission...</source>
        <translation>Đang chờ cho phép…</translation>
    </message>
    <message>
        <source>quanxian</source>
        <translation>Quyền</translation>
    </message>
    <message>
        <source>Server has disabled this feature!</source>
        <translation>Đầu thu đã tắt tính năng này!</translation>
    </message>
    <message>
        <source>share screen</source>
        <translation>Chia sẻ toàn màn hình</translation>
    </message>
    <message>
        <source>share extend</source>
        <translation>Chia sẻ màn hình mở rộng</translation>
    </message>
    <message>
        <source>share appliction</source>
        <translation>Chia sẻ cửa sổ ứng dụng</translation>
    </message>
    <message>
        <source>restore</source>
        <translation>Khôi phục</translation>
    </message>
    <message>
        <source>Screen record of the Receiver is occupied</source>
        <translation>Tài nguyên mã hóa phần cứng của bộ thu đang bận. Vui lòng khởi động lại DE Derivo!</translation>
    </message>
    <message>
        <source>current network is Ethernet</source>
        <translation>Mạng: &lt;Ethernet&gt;</translation>
    </message>
    <message>
        <source>network error</source>
        <translation>Lỗi mạng! Vui lòng kiểm tra kết nối mạng</translation>
    </message>
    <message>
        <source>current network %1</source>
        <translation>Mạng: %1</translation>
    </message>
    <message>
        <source>The current version is the latest version</source>
        <translation>Đây là phiên bản mới nhất</translation>
    </message>
    <message>
        <source>The current update is network error!</source>
        <translation>Không thể truy cập máy chủ! Vui lòng kiểm tra mạng và thử lại</translation>
    </message>
    <message>
        <source>Add a shortcut to the desktop for %1</source>
        <translation>Tạo lối tắt trên màn hình cho %1</translation>
    </message>
    <message>
        <source>create %1 shortcut success</source>
        <translation>Đã tạo lối tắt cho %1 trên màn hình.</translation>
    </message>
    <message>
        <source>create shortcut fail</source>
        <translation>Tạo lối tắt thất bại!</translation>
    </message>
    <message>
        <source>The file cannot be pushed: no network port is free for it.</source>
        <translation>Không thể đẩy tệp: không còn cổng mạng trống.</translation>
    </message>
    <message>
        <source>openfile</source>
        <translation>Đẩy tệp</translation>
    </message>
    <message>
        <source>Auto Accept</source>
        <translation>Tự động chấp nhận</translation>
    </message>
    <message>
        <source>need Auth</source>
        <translation>Thông báo cho tôi</translation>
    </message>
    <message>
        <source>str_virtual_sound</source>
        <translation>Cáp âm thanh ảo</translation>
    </message>
    <message>
        <source>str_InviteCast</source>
        <translation>Lời mời chia sẻ màn hình</translation>
    </message>
    <message>
        <source>device_name</source>
        <translation>Tên</translation>
    </message>
    <message>
        <source>shortCut</source>
        <translation>Phím tắt</translation>
    </message>
    <message>
        <source>about</source>
        <translation>Giới thiệu</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Mở</translation>
    </message>
    <message>
        <source>exit</source>
        <translation>Thoát</translation>
    </message>
    <message>
        <source>GetLog</source>
        <translation>Lấy nhật ký</translation>
    </message>
    <message>
        <source>str_help</source>
        <translation>Trợ giúp</translation>
    </message>
    <message>
        <source>Vexora Client</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>The extended screen needs a spare virtual output (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>Màn hình mở rộng cần một đầu ra ảo còn trống (xem &quot;What it does not do on Linux&quot; trong README). Toàn bộ màn hình sẽ được chia sẻ.</translation>
    </message>
    <message>
        <source>The extended screen needs the remote-control service VSystemRemoteService (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>Màn hình mở rộng cần dịch vụ điều khiển từ xa VSystemRemoteService (xem &quot;What it does not do on Linux&quot; trong README). Toàn bộ màn hình sẽ được chia sẻ.</translation>
    </message>
    <message>
        <source>The log folder could not be opened. The logs are in:
%1</source>
        <translation>Không mở được thư mục nhật ký. Nhật ký nằm tại:
%1</translation>
    </message>
</context>
<context>
    <name>VexoraDeviceItemWidget</name>
    <message>
        <source>connect</source>
        <translation>Kết nối</translation>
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
        <translation>Đang tải...</translation>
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
        <translation>Đang tải...</translation>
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
        <translation>Phiên bản: </translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. Bảo lưu mọi quyền.</translation>
    </message>
    <message>
        <source>str_company_website</source>
        <translation>Trang web: </translation>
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
