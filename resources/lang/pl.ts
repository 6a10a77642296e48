<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL" sourcelanguage="en_US">
<context>
    <name>CircleLoadingProgressBar</name>
    <message>
        <source>str_loading</source>
        <translation>Ładowanie...</translation>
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
        <translation>Historia urządzeń</translation>
    </message>
    <message>
        <source>str_devices_list</source>
        <translation>Lista urządzeń</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Pole nie może być puste!</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>Wpisz IP lub kod PIN, aby połączyć</translation>
    </message>
</context>
<context>
    <name>DevieceNotFoundWidget</name>
    <message>
        <source>History</source>
        <translation>Historia urządzeń</translation>
    </message>
    <message>
        <source>str_connect_same_net</source>
        <translation>Połącz się z tą samą siecią co odbiornik</translation>
    </message>
    <message>
        <source>Screening guide</source>
        <translation>Przewodnik po przesyłaniu</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Pole nie może być puste!</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>Wpisz IP lub kod PIN, aby połączyć</translation>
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
        <translation>O programie</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Sprawdź aktualizacje</translation>
    </message>
    <message>
        <source>policy</source>
        <translation>Polityka prywatności</translation>
    </message>
    <message>
        <source>protocol</source>
        <translation>Umowa serwisowa</translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. Wszelkie prawa zastrzeżone.</translation>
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
        <translation>Nazwa</translation>
    </message>
    <message>
        <source>name show server</source>
        <translation>Twoja nazwa będzie widoczna na odbiorniku</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Pole nie może być puste!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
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
        <translation>Błąd! Port jest zajęty. Zamknij odbiornik Tavelo</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>check portting</source>
        <translation>Oczekiwanie na zwolnienie portu...</translation>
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
        <translation>Naciśnij skrót klawiszowy</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>Brak</translation>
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
        <translation>Przy pierwszym uruchomieniu Tavelo trzeba zainstalować sterownik, w przeciwnym razie wirtualny ekran rozszerzony nie będzie dostępny.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Zainstaluj</translation>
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
        <translation>Łączenie...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>Sprawdzanie aktualizacji...</translation>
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
        <translation>Wprowadź hasło</translation>
    </message>
    <message>
        <source>input %1 password</source>
        <translation>Wprowadź hasło do %1</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>Pole nie może być puste!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>loading</source>
        <translation>Ładowanie...</translation>
    </message>
    <message>
        <source>keep_same_network</source>
        <translation>Nieprawidłowe dane lub brak połączenia z tą samą siecią</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wprowadź ponownie</translation>
    </message>
    <message>
        <source>please_retry</source>
        <translation>Wprowadź jeszcze raz</translation>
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
        <translation>Odrzuć</translation>
    </message>
    <message>
        <source>Accpet</source>
        <translation>Akceptuj</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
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
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>ReconnectingTip01</source>
        <translation>Błąd sieci! Ponowne łączenie: %1 (łącznie: %2)</translation>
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
        <translation>Skróty klawiszowe</translation>
    </message>
    <message>
        <source>start_stop_share</source>
        <translation>Rozpocznij/zatrzymaj udostępnianie</translation>
    </message>
    <message>
        <source>ctr+e</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>pause_resume</source>
        <translation>Wstrzymaj/wznów udostępnianie</translation>
    </message>
    <message>
        <source>keep_mute</source>
        <translation>Wycisz</translation>
    </message>
    <message>
        <source>toDefault</source>
        <translation>Przywróć domyślne</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>Brak</translation>
    </message>
</context>
<context>
    <name>DrawControlDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Narzędzia rysowania</translation>
    </message>
</context>
<context>
    <name>HistoryWidget</name>
    <message>
        <source>empty history</source>
        <translation>Nie znaleziono urządzeń</translation>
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
        <translation>Wprowadź hasło</translation>
    </message>
    <message>
        <source>str_password_erro</source>
        <translation>Błędne hasło!</translation>
    </message>
    <message>
        <source>str_loard...</source>
        <translation>Weryfikacja...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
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
        <translation>Odbiornik wyłączył tę funkcję!</translation>
    </message>
</context>
<context>
    <name>StartMirror</name>
    <message>
        <source>str_chose_window_hint</source>
        <translation>Wybierz okno aplikacji</translation>
    </message>
    <message>
        <source>str_screen_mirror</source>
        <translation>Cały ekran</translation>
    </message>
    <message>
        <source>str_expand_screen</source>
        <translation>Ekran rozszerzony</translation>
    </message>
    <message>
        <source>str_return</source>
        <translation>Wstecz</translation>
    </message>
    <message>
        <source>str_mirror_start</source>
        <translation>Udostępnij okno aplikacji</translation>
    </message>
</context>
<context>
    <name>StartupNotices</name>
    <message>
        <source>No sound server found: casts run without sound.</source>
        <translation>Brak serwera dźwięku: przesyłanie odbywa się bez dźwięku.</translation>
    </message>
    <message>
        <source>Wayland session: Tavelo sees only the windows of X11 programs, so a cast cannot show your desktop. To cast the screen, log in to an Xorg session.</source>
        <translation>Sesja Wayland: Tavelo widzi tylko okna programów X11, więc przesyłanie nie pokaże pulpitu. Aby przesyłać ekran, zaloguj się do sesji Xorg.</translation>
    </message>
</context>
<context>
    <name>UpdateMessageDialog</name>
    <message>
        <source>updateTip</source>
        <translation>Uwaga</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>Aktualizuj</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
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
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>%L1 Bytes</source>
        <translation>%L1 B</translation>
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
        <translation>Pobieranie</translation>
    </message>
    <message>
        <source>DownloadError</source>
        <translation>Błąd pobierania!</translation>
    </message>
    <message>
        <source>CheckingFile</source>
        <translation>Sprawdzanie pliku</translation>
    </message>
    <message>
        <source>CheckingFileFailed</source>
        <translation>Sprawdzanie pliku nie powiodło się!</translation>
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
        <translation>Połączono z:</translation>
    </message>
    <message>
        <source>fullscreen</source>
        <translation>Pełny ekran</translation>
    </message>
    <message>
        <source>shortcut</source>
        <translation>Skrót</translation>
    </message>
    <message>
        <source>dirsconnect</source>
        <translation>Rozłącz</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>Gotowe do udostępniania</translation>
    </message>
    <message>
        <source>share</source>
        <translation>Udostępnij ekran</translation>
    </message>
    <message>
        <source>tv_mirror</source>
        <translation>DE Derivo</translation>
    </message>
    <message>
        <source>source</source>
        <translation>Źródło: </translation>
    </message>
    <message>
        <source>str_loading</source>
        <translation>Łączenie…</translation>
    </message>
    <message>
        <source>casting</source>
        <translation>Udostępnianie</translation>
    </message>
    <message>
        <source>Connectting</source>
        <translation>Łączenie...</translation>
    </message>
    <message>
        <source>connect time out!!</source>
        <translation>Upłynął limit czasu połączenia!</translation>
    </message>
    <message>
        <source>Please stop DE Derivo first!</source>
        <translation>Najpierw zatrzymaj DE Derivo!</translation>
    </message>
    <message>
        <source>request cast</source>
        <translation>Prośba o udostępnienie ekranu</translation>
    </message>
    <message>
        <source>has stop mirror</source>
        <translation>Wstrzymano</translation>
    </message>
    <message>
        <source>cast result</source>
        <translation>Wynik prośby</translation>
    </message>
    <message>
        <source>Request is refused!</source>
        <translation>Prośba została odrzucona!</translation>
    </message>
    <message>
        <source>Request timeout!</source>
        <translation>Upłynął limit czasu prośby!</translation>
    </message>
    <message>
        <source>invite cast</source>
        <translation>Zaproszenie do udostępnienia ekranu</translation>
    </message>
    <message>
        <source>%1,invite cast</source>
        <translation>%1 zaprasza cię do udostępnienia ekranu</translation>
    </message>
    <message>
        <source>request mirror</source>
        <translation>Prośba o DE Derivo</translation>
    </message>
    <message>
        <source>Waiting for cast permission...</source>
        <translation>Oczekiwanie na zgodę…</translation>
    </message>
    <message>
        <source>quanxian</source>
        <translation>Uprawnienie</translation>
    </message>
    <message>
        <source>Server has disabled this feature!</source>
        <translation>Odbiornik wyłączył tę funkcję!</translation>
    </message>
    <message>
        <source>share screen</source>
        <translation>Udostępnij cały ekran</translation>
    </message>
    <message>
        <source>share extend</source>
        <translation>Udostępnij ekran rozszerzony</translation>
    </message>
    <message>
        <source>share appliction</source>
        <translation>Udostępnij okno aplikacji</translation>
    </message>
    <message>
        <source>restore</source>
        <translation>Przywróć</translation>
    </message>
    <message>
        <source>Screen record of the Receiver is occupied</source>
        <translation>Zasoby kodowania sprzętowego odbiornika są zajęte. Uruchom DE Derivo ponownie!</translation>
    </message>
    <message>
        <source>current network is Ethernet</source>
        <translation>Sieć: &lt;Ethernet&gt;</translation>
    </message>
    <message>
        <source>network error</source>
        <translation>Błąd sieci! Sprawdź połączenie sieciowe</translation>
    </message>
    <message>
        <source>current network %1</source>
        <translation>Sieć: %1</translation>
    </message>
    <message>
        <source>The current version is the latest version</source>
        <translation>To jest najnowsza wersja</translation>
    </message>
    <message>
        <source>The current update is network error!</source>
        <translation>Nie można połączyć się z serwerem! Sprawdź sieć i spróbuj ponownie</translation>
    </message>
    <message>
        <source>Add a shortcut to the desktop for %1</source>
        <translation>Utwórz skrót na pulpicie dla %1</translation>
    </message>
    <message>
        <source>create %1 shortcut success</source>
        <translation>Skrót dla %1 został utworzony na pulpicie.</translation>
    </message>
    <message>
        <source>create shortcut fail</source>
        <translation>Nie udało się utworzyć skrótu!</translation>
    </message>
    <message>
        <source>The file cannot be pushed: no network port is free for it.</source>
        <translation>Nie można wysłać pliku: brak wolnego portu sieciowego.</translation>
    </message>
    <message>
        <source>openfile</source>
        <translation>Wyślij plik</translation>
    </message>
    <message>
        <source>Auto Accept</source>
        <translation>Akceptuj automatycznie</translation>
    </message>
    <message>
        <source>need Auth</source>
        <translation>Powiadom mnie</translation>
    </message>
    <message>
        <source>str_virtual_sound</source>
        <translation>Wirtualny kabel audio</translation>
    </message>
    <message>
        <source>str_InviteCast</source>
        <translation>Zaproszenia do udostępniania</translation>
    </message>
    <message>
        <source>device_name</source>
        <translation>Nazwa</translation>
    </message>
    <message>
        <source>shortCut</source>
        <translation>Skróty klawiszowe</translation>
    </message>
    <message>
        <source>about</source>
        <translation>O programie</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Otwórz</translation>
    </message>
    <message>
        <source>exit</source>
        <translation>Zakończ</translation>
    </message>
    <message>
        <source>GetLog</source>
        <translation>Pobierz dzienniki</translation>
    </message>
    <message>
        <source>str_help</source>
        <translation>Pomoc</translation>
    </message>
    <message>
        <source>Vexora Client</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>The extended screen needs a spare virtual output (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>Ekran rozszerzony wymaga wolnego wyjścia wirtualnego (zobacz &quot;What it does not do on Linux&quot; w pliku README). Udostępniany jest cały ekran.</translation>
    </message>
    <message>
        <source>The extended screen needs the remote-control service VSystemRemoteService (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>Ekran rozszerzony wymaga usługi zdalnego sterowania VSystemRemoteService (zobacz &quot;What it does not do on Linux&quot; w pliku README). Udostępniany jest cały ekran.</translation>
    </message>
    <message>
        <source>The log folder could not be opened. The logs are in:
%1</source>
        <translation>Nie udało się otworzyć folderu z logami. Logi znajdują się w:
%1</translation>
    </message>
</context>
<context>
    <name>VexoraDeviceItemWidget</name>
    <message>
        <source>connect</source>
        <translation>Połącz</translation>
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
        <translation>Ładowanie...</translation>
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
        <translation>Ładowanie...</translation>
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
        <translation>Wersja: </translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. Wszelkie prawa zastrzeżone.</translation>
    </message>
    <message>
        <source>str_company_website</source>
        <translation>Strona internetowa: </translation>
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
