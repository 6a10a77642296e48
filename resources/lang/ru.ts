<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en_US">
<context>
    <name>CircleLoadingProgressBar</name>
    <message>
        <source>str_loading</source>
        <translation>Загрузка...</translation>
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
        <translation>История устройств</translation>
    </message>
    <message>
        <source>str_devices_list</source>
        <translation>Список устройств</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Поле ввода не может быть пустым!</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>Введите IP или PIN-код для подключения</translation>
    </message>
</context>
<context>
    <name>DevieceNotFoundWidget</name>
    <message>
        <source>History</source>
        <translation>История устройств</translation>
    </message>
    <message>
        <source>str_connect_same_net</source>
        <translation>Подключитесь к той же сети, что и приёмник</translation>
    </message>
    <message>
        <source>Screening guide</source>
        <translation>Руководство по трансляции</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Поле ввода не может быть пустым!</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>Введите IP или PIN-код для подключения</translation>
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
        <translation>О программе</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Проверить обновления</translation>
    </message>
    <message>
        <source>policy</source>
        <translation>Политика конфиденциальности</translation>
    </message>
    <message>
        <source>protocol</source>
        <translation>Пользовательское соглашение</translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. Все права защищены.</translation>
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
        <translation>Имя</translation>
    </message>
    <message>
        <source>name show server</source>
        <translation>Это имя будет показано на приёмнике</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Поле не может быть пустым!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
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
        <translation>Ошибка! Порт занят. Закройте приёмник Tavelo</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>check portting</source>
        <translation>Ожидание освобождения порта...</translation>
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
        <translation>Нажмите сочетание клавиш</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>Нет</translation>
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
        <translation>При первом запуске Tavelo необходимо установить драйвер, иначе виртуальный расширенный экран будет недоступен.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Установить</translation>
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
        <translation>Подключение...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>Проверка обновлений...</translation>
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
        <translation>Введите пароль</translation>
    </message>
    <message>
        <source>input %1 password</source>
        <translation>Введите пароль для %1</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Поле не может быть пустым!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>loading</source>
        <translation>Загрузка...</translation>
    </message>
    <message>
        <source>keep_same_network</source>
        <translation>Неверный ввод или нет подключения к той же сети</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Ввести снова</translation>
    </message>
    <message>
        <source>please_retry</source>
        <translation>Введите ещё раз</translation>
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
        <translation>Отклонить</translation>
    </message>
    <message>
        <source>Accpet</source>
        <translation>Принять</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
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
        <translation>Отмена</translation>
    </message>
    <message>
        <source>ReconnectingTip01</source>
        <translation>Ошибка сети! Повторное подключение: %1 (всего: %2)</translation>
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
        <translation>Сочетания клавиш</translation>
    </message>
    <message>
        <source>start_stop_share</source>
        <translation>Начать/остановить трансляцию</translation>
    </message>
    <message>
        <source>ctr+e</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>pause_resume</source>
        <translation>Приостановить/возобновить трансляцию</translation>
    </message>
    <message>
        <source>keep_mute</source>
        <translation>Без звука</translation>
    </message>
    <message>
        <source>toDefault</source>
        <translation>Восстановить по умолчанию</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>Нет</translation>
    </message>
</context>
<context>
    <name>DrawControlDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Инструменты рисования</translation>
    </message>
</context>
<context>
    <name>HistoryWidget</name>
    <message>
        <source>empty history</source>
        <translation>Устройства не найдены</translation>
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
        <translation>Введите пароль</translation>
    </message>
    <message>
        <source>str_password_erro</source>
        <translation>Неверный пароль!</translation>
    </message>
    <message>
        <source>str_loard...</source>
        <translation>Проверка...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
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
        <translation>Приёмник отключил эту функцию!</translation>
    </message>
</context>
<context>
    <name>StartMirror</name>
    <message>
        <source>str_chose_window_hint</source>
        <translation>Выберите окно приложения</translation>
    </message>
    <message>
        <source>str_screen_mirror</source>
        <translation>Весь экран</translation>
    </message>
    <message>
        <source>str_expand_screen</source>
        <translation>Расширенный экран</translation>
    </message>
    <message>
        <source>str_return</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>str_mirror_start</source>
        <translation>Транслировать окно приложения</translation>
    </message>
</context>
<context>
    <name>StartupNotices</name>
    <message>
        <source>No sound server found: casts run without sound.</source>
        <translation>Звуковой сервер не найден: трансляция идёт без звука.</translation>
    </message>
    <message>
        <source>Wayland session: Tavelo sees only the windows of X11 programs, so a cast cannot show your desktop. To cast the screen, log in to an Xorg session.</source>
        <translation>Сеанс Wayland: Tavelo видит только окна программ X11, поэтому трансляция не покажет рабочий стол. Чтобы транслировать экран, войдите в сеанс Xorg.</translation>
    </message>
</context>
<context>
    <name>UpdateMessageDialog</name>
    <message>
        <source>updateTip</source>
        <translation>Внимание</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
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
        <translation>Отмена</translation>
    </message>
    <message>
        <source>%L1 Bytes</source>
        <translation>%L1 Б</translation>
    </message>
    <message>
        <source>%L1 KB</source>
        <translation>%L1 КБ</translation>
    </message>
    <message>
        <source>%L1 MB</source>
        <translation>%L1 МБ</translation>
    </message>
    <message>
        <source>%L1 GB</source>
        <translation>%L1 ГБ</translation>
    </message>
    <message>
        <source>Updating</source>
        <translation>Скачивание</translation>
    </message>
    <message>
        <source>DownloadError</source>
        <translation>Ошибка загрузки!</translation>
    </message>
    <message>
        <source>CheckingFile</source>
        <translation>Проверка файла</translation>
    </message>
    <message>
        <source>CheckingFileFailed</source>
        <translation>Не удалось проверить файл!</translation>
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
        <translation>Подключено к:</translation>
    </message>
    <message>
        <source>fullscreen</source>
        <translation>Полный экран</translation>
    </message>
    <message>
        <source>shortcut</source>
        <translation>Ярлык</translation>
    </message>
    <message>
        <source>dirsconnect</source>
        <translation>Отключить</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>Готово к показу</translation>
    </message>
    <message>
        <source>share</source>
        <translation>Показать экран</translation>
    </message>
    <message>
        <source>tv_mirror</source>
        <translation>DE Derivo</translation>
    </message>
    <message>
        <source>source</source>
        <translation>Источник: </translation>
    </message>
    <message>
        <source>str_loading</source>
        <translation>Подключение…</translation>
    </message>
    <message>
        <source>casting</source>
        <translation>Идёт показ</translation>
    </message>
    <message>
        <source>Connectting</source>
        <translation>Подключение...</translation>
    </message>
    <message>
        <source>connect time out!!</source>
        <translation>Время подключения истекло!</translation>
    </message>
    <message>
        <source>Please stop DE Derivo first!</source>
        <translation>Сначала остановите DE Derivo!</translation>
    </message>
    <message>
        <source>request cast</source>
        <translation>Запрос на показ экрана</translation>
    </message>
    <message>
        <source>has stop mirror</source>
        <translation>Приостановлено</translation>
    </message>
    <message>
        <source>cast result</source>
        <translation>Результат запроса</translation>
    </message>
    <message>
        <source>Request is refused!</source>
        <translation>Запрос отклонён!</translation>
    </message>
    <message>
        <source>Request timeout!</source>
        <translation>Время ожидания запроса истекло!</translation>
    </message>
    <message>
        <source>invite cast</source>
        <translation>Приглашение показать экран</translation>
    </message>
    <message>
        <source>%1,invite cast</source>
        <translation>%1 приглашает вас показать экран</translation>
    </message>
    <message>
        <source>request mirror</source>
        <translation>Запрос DE Derivo</translation>
    </message>
    <message>
        <source>Waiting for cast permission...</source>
        <translation>Ожидание разрешения…</translation>
    </message>
    <message>
        <source>quanxian</source>
        <translation>Разрешение</translation>
    </message>
    <message>
        <source>Server has disabled this feature!</source>
        <translation>Приёмник отключил эту функцию!</translation>
    </message>
    <message>
        <source>share screen</source>
        <translation>Показ всего экрана</translation>
    </message>
    <message>
        <source>share extend</source>
        <translation>Показ расширенного экрана</translation>
    </message>
    <message>
        <source>share appliction</source>
        <translation>Показ окна приложения</translation>
    </message>
    <message>
        <source>restore</source>
        <translation>Восстановить</translation>
    </message>
    <message>
        <source>Screen record of the Receiver is occupied</source>
        <translation>Аппаратные ресурсы кодирования приёмника заняты. Запустите DE Derivo снова!</translation>
    </message>
    <message>
        <source>current network is Ethernet</source>
        <translation>Сеть: &lt;Ethernet&gt;</translation>
    </message>
    <message>
        <source>network error</source>
        <translation>Ошибка сети! Проверьте сетевое подключение</translation>
    </message>
    <message>
        <source>current network %1</source>
        <translation>Сеть: %1</translation>
    </message>
    <message>
        <source>The current version is the latest version</source>
        <translation>Установлена последняя версия</translation>
    </message>
    <message>
        <source>The current update is network error!</source>
        <translation>Не удалось подключиться к серверу! Проверьте сеть и повторите попытку</translation>
    </message>
    <message>
        <source>Add a shortcut to the desktop for %1</source>
        <translation>Создать ярлык для %1 на рабочем столе</translation>
    </message>
    <message>
        <source>create %1 shortcut success</source>
        <translation>Ярлык для %1 создан на рабочем столе.</translation>
    </message>
    <message>
        <source>create shortcut fail</source>
        <translation>Не удалось создать ярлык!</translation>
    </message>
    <message>
        <source>The file cannot be pushed: no network port is free for it.</source>
        <translation>Не удаётся отправить файл: нет свободного сетевого порта.</translation>
    </message>
    <message>
        <source>openfile</source>
        <translation>Отправить файл</translation>
    </message>
    <message>
        <source>Auto Accept</source>
        <translation>Принимать автоматически</translation>
    </message>
    <message>
        <source>need Auth</source>
        <translation>Спрашивать меня</translation>
    </message>
    <message>
        <source>str_virtual_sound</source>
        <translation>Виртуальный аудиокабель</translation>
    </message>
    <message>
        <source>str_InviteCast</source>
        <translation>Приглашения к трансляции</translation>
    </message>
    <message>
        <source>device_name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>shortCut</source>
        <translation>Сочетания клавиш</translation>
    </message>
    <message>
        <source>about</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>GetLog</source>
        <translation>Получить журналы</translation>
    </message>
    <message>
        <source>str_help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Vexora Client</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>The extended screen needs a spare virtual output (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>Для расширенного экрана нужен свободный виртуальный выход (см. &quot;What it does not do on Linux&quot; в README). Транслируется весь экран.</translation>
    </message>
    <message>
        <source>The extended screen needs the remote-control service VSystemRemoteService (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>Для расширенного экрана нужна служба удалённого управления VSystemRemoteService (см. &quot;What it does not do on Linux&quot; в README). Транслируется весь экран.</translation>
    </message>
    <message>
        <source>The log folder could not be opened. The logs are in:
%1</source>
        <translation>Не удалось открыть папку с журналами. Журналы находятся в:
%1</translation>
    </message>
</context>
<context>
    <name>VexoraDeviceItemWidget</name>
    <message>
        <source>connect</source>
        <translation>Подключить</translation>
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
        <translation>Загрузка...</translation>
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
        <translation>Загрузка...</translation>
    </message>
</context>
<context>
    <name>messageBox</name>
    <message>
        <source>str_ok</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>str_version</source>
        <translation>Версия: </translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. Все права защищены.</translation>
    </message>
    <message>
        <source>str_company_website</source>
        <translation>Сайт: </translation>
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
