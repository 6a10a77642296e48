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
        <source>Tavelo</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Screen casting</source>
        <translation>Truyền màn hình</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Thoát</translation>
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
</TS>
