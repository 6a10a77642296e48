<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
<context>
    <name>CircleLoadingProgressBar</name>
    <message>
        <source>str_loading</source>
        <translation>Cargando...</translation>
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
        <translation>Historial de dispositivos</translation>
    </message>
    <message>
        <source>str_devices_list</source>
        <translation>Lista de dispositivos</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>¡La entrada no puede estar vacía!</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>Introduce la IP o el código PIN para conectar</translation>
    </message>
</context>
<context>
    <name>DevieceNotFoundWidget</name>
    <message>
        <source>History</source>
        <translation>Historial de dispositivos</translation>
    </message>
    <message>
        <source>str_connect_same_net</source>
        <translation>Asegúrate de conectarte a la misma red que el receptor</translation>
    </message>
    <message>
        <source>Screening guide</source>
        <translation>Guía de transmisión</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>¡La entrada no puede estar vacía!</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>Introduce la IP o el código PIN para conectar</translation>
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
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Buscar actualizaciones</translation>
    </message>
    <message>
        <source>policy</source>
        <translation>Política de privacidad</translation>
    </message>
    <message>
        <source>protocol</source>
        <translation>Acuerdo de servicio</translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. Todos los derechos reservados.</translation>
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
        <translation>Nombre</translation>
    </message>
    <message>
        <source>name show server</source>
        <translation>Su nombre se mostrará en el receptor</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>¡La entrada no puede estar vacía!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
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
        <translation>¡Error! El puerto está ocupado. Cierre el receptor de Tavelo</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>check portting</source>
        <translation>Esperando a que se libere el puerto...</translation>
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
        <translation>Pulse un atajo de teclado</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>Ninguno</translation>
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
        <translation>La primera vez que se ejecuta Tavelo hay que instalar el controlador; de lo contrario, no se puede usar la pantalla extendida virtual.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Instalar</translation>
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
        <translation>Conectando...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>Buscando actualizaciones...</translation>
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
        <translation>Introduzca la contraseña</translation>
    </message>
    <message>
        <source>input %1 password</source>
        <translation>Introduzca la contraseña de %1</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>¡La entrada no puede estar vacía!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>loading</source>
        <translation>Cargando...</translation>
    </message>
    <message>
        <source>keep_same_network</source>
        <translation>Entrada incorrecta o no está conectado a la misma red</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Introducir de nuevo</translation>
    </message>
    <message>
        <source>please_retry</source>
        <translation>Vuelva a introducirla</translation>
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
        <translation>Rechazar</translation>
    </message>
    <message>
        <source>Accpet</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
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
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>ReconnectingTip01</source>
        <translation>¡Error de red! Reconectando: %1 (Total: %2)</translation>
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
        <translation>Atajos de teclado</translation>
    </message>
    <message>
        <source>start_stop_share</source>
        <translation>Iniciar/detener el uso compartido</translation>
    </message>
    <message>
        <source>ctr+e</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>pause_resume</source>
        <translation>Pausar/reanudar el uso compartido</translation>
    </message>
    <message>
        <source>keep_mute</source>
        <translation>Silenciar</translation>
    </message>
    <message>
        <source>toDefault</source>
        <translation>Restaurar valores predeterminados</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>Ninguno</translation>
    </message>
</context>
<context>
    <name>DrawControlDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Herramientas de dibujo</translation>
    </message>
</context>
<context>
    <name>HistoryWidget</name>
    <message>
        <source>empty history</source>
        <translation>No se encontró ningún dispositivo</translation>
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
        <translation>Introduzca la contraseña</translation>
    </message>
    <message>
        <source>str_password_erro</source>
        <translation>¡Contraseña incorrecta!</translation>
    </message>
    <message>
        <source>str_loard...</source>
        <translation>Verificando...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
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
        <translation>¡El receptor ha desactivado esta función!</translation>
    </message>
</context>
<context>
    <name>StartMirror</name>
    <message>
        <source>str_chose_window_hint</source>
        <translation>Seleccione una ventana de aplicación</translation>
    </message>
    <message>
        <source>str_screen_mirror</source>
        <translation>Pantalla completa</translation>
    </message>
    <message>
        <source>str_expand_screen</source>
        <translation>Pantalla extendida</translation>
    </message>
    <message>
        <source>str_return</source>
        <translation>Volver</translation>
    </message>
    <message>
        <source>str_mirror_start</source>
        <translation>Compartir ventana de aplicación</translation>
    </message>
</context>
<context>
    <name>StartupNotices</name>
    <message>
        <source>No sound server found: casts run without sound.</source>
        <translation>No hay servidor de sonido: las transmisiones van sin sonido.</translation>
    </message>
    <message>
        <source>Wayland session: Tavelo sees only the windows of X11 programs, so a cast cannot show your desktop. To cast the screen, log in to an Xorg session.</source>
        <translation>Sesión de Wayland: Tavelo solo ve las ventanas de programas X11, así que la transmisión no puede mostrar su escritorio. Para transmitir la pantalla, inicie una sesión de Xorg.</translation>
    </message>
</context>
<context>
    <name>UpdateMessageDialog</name>
    <message>
        <source>updateTip</source>
        <translation>Atención</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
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
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>%L1 Bytes</source>
        <translation>%L1 bytes</translation>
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
        <translation>Descargando</translation>
    </message>
    <message>
        <source>DownloadError</source>
        <translation>¡Error de descarga!</translation>
    </message>
    <message>
        <source>CheckingFile</source>
        <translation>Comprobando el archivo</translation>
    </message>
    <message>
        <source>CheckingFileFailed</source>
        <translation>¡Error al comprobar el archivo!</translation>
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
        <translation>Conectado a:</translation>
    </message>
    <message>
        <source>fullscreen</source>
        <translation>Pantalla completa</translation>
    </message>
    <message>
        <source>shortcut</source>
        <translation>Acceso directo</translation>
    </message>
    <message>
        <source>dirsconnect</source>
        <translation>Desconectar</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>Listo para compartir</translation>
    </message>
    <message>
        <source>share</source>
        <translation>Compartir pantalla</translation>
    </message>
    <message>
        <source>tv_mirror</source>
        <translation>DE Derivo</translation>
    </message>
    <message>
        <source>source</source>
        <translation>Fuente: </translation>
    </message>
    <message>
        <source>str_loading</source>
        <translation>Conectando…</translation>
    </message>
    <message>
        <source>casting</source>
        <translation>Compartiendo</translation>
    </message>
    <message>
        <source>Connectting</source>
        <translation>Conectando...</translation>
    </message>
    <message>
        <source>connect time out!!</source>
        <translation>¡Se agotó el tiempo de conexión!</translation>
    </message>
    <message>
        <source>Please stop DE Derivo first!</source>
        <translation>¡Detén primero DE Derivo!</translation>
    </message>
    <message>
        <source>request cast</source>
        <translation>Solicitud para compartir pantalla</translation>
    </message>
    <message>
        <source>has stop mirror</source>
        <translation>En pausa</translation>
    </message>
    <message>
        <source>cast result</source>
        <translation>Resultado de la solicitud</translation>
    </message>
    <message>
        <source>Request is refused!</source>
        <translation>¡La solicitud ha sido rechazada!</translation>
    </message>
    <message>
        <source>Request timeout!</source>
        <translation>¡Se agotó el tiempo de la solicitud!</translation>
    </message>
    <message>
        <source>invite cast</source>
        <translation>Invitación para compartir pantalla</translation>
    </message>
    <message>
        <source>%1,invite cast</source>
        <translation>%1 te invita a compartir la pantalla</translation>
    </message>
    <message>
        <source>request mirror</source>
        <translation>Solicitud de DE Derivo</translation>
    </message>
    <message>
        <source>Waiting for cast permission...</source>
        <translation>Esperando permiso…</translation>
    </message>
    <message>
        <source>quanxian</source>
        <translation>Permiso</translation>
    </message>
    <message>
        <source>Server has disabled this feature!</source>
        <translation>¡El receptor ha desactivado esta función!</translation>
    </message>
    <message>
        <source>share screen</source>
        <translation>Compartir pantalla completa</translation>
    </message>
    <message>
        <source>share extend</source>
        <translation>Compartir pantalla extendida</translation>
    </message>
    <message>
        <source>share appliction</source>
        <translation>Compartir ventana de aplicación</translation>
    </message>
    <message>
        <source>restore</source>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>Screen record of the Receiver is occupied</source>
        <translation>Los recursos de codificación por hardware del receptor están ocupados. ¡Vuelve a iniciar DE Derivo!</translation>
    </message>
    <message>
        <source>current network is Ethernet</source>
        <translation>Red: &lt;Ethernet&gt;</translation>
    </message>
    <message>
        <source>network error</source>
        <translation>¡Error de red! Compruebe la conexión de red</translation>
    </message>
    <message>
        <source>current network %1</source>
        <translation>Red: %1</translation>
    </message>
    <message>
        <source>The current version is the latest version</source>
        <translation>Esta es la versión más reciente</translation>
    </message>
    <message>
        <source>The current update is network error!</source>
        <translation>¡No se pudo acceder al servidor! Compruebe la red e inténtelo de nuevo</translation>
    </message>
    <message>
        <source>Add a shortcut to the desktop for %1</source>
        <translation>Crear un acceso directo en el escritorio para %1</translation>
    </message>
    <message>
        <source>create %1 shortcut success</source>
        <translation>El acceso directo para %1 se ha creado en su escritorio.</translation>
    </message>
    <message>
        <source>create shortcut fail</source>
        <translation>¡No se pudo crear el acceso directo!</translation>
    </message>
    <message>
        <source>The file cannot be pushed: no network port is free for it.</source>
        <translation>No se puede enviar el archivo: no hay ningún puerto de red libre.</translation>
    </message>
    <message>
        <source>openfile</source>
        <translation>Enviar archivo</translation>
    </message>
    <message>
        <source>Auto Accept</source>
        <translation>Aceptar automáticamente</translation>
    </message>
    <message>
        <source>need Auth</source>
        <translation>Avisarme</translation>
    </message>
    <message>
        <source>str_virtual_sound</source>
        <translation>Cable de audio virtual</translation>
    </message>
    <message>
        <source>str_InviteCast</source>
        <translation>Invitaciones a compartir pantalla</translation>
    </message>
    <message>
        <source>device_name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>shortCut</source>
        <translation>Atajos de teclado</translation>
    </message>
    <message>
        <source>about</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>exit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>GetLog</source>
        <translation>Obtener registros</translation>
    </message>
    <message>
        <source>str_help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>Vexora Client</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>The extended screen needs a spare virtual output (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>La pantalla extendida necesita una salida virtual libre (consulte &quot;What it does not do on Linux&quot; en el README). Se comparte la pantalla completa.</translation>
    </message>
    <message>
        <source>The extended screen needs the remote-control service VSystemRemoteService (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>La pantalla extendida necesita el servicio de control remoto VSystemRemoteService (consulte &quot;What it does not do on Linux&quot; en el README). Se comparte la pantalla completa.</translation>
    </message>
    <message>
        <source>The log folder could not be opened. The logs are in:
%1</source>
        <translation>No se pudo abrir la carpeta de registros. Los registros están en:
%1</translation>
    </message>
</context>
<context>
    <name>VexoraDeviceItemWidget</name>
    <message>
        <source>connect</source>
        <translation>Conectar</translation>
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
        <translation>Cargando...</translation>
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
        <translation>Cargando...</translation>
    </message>
</context>
<context>
    <name>messageBox</name>
    <message>
        <source>str_ok</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>str_version</source>
        <translation>Versión: </translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. Todos los derechos reservados.</translation>
    </message>
    <message>
        <source>str_company_website</source>
        <translation>Sitio web: </translation>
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
