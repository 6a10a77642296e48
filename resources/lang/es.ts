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
        <source>Tavelo</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Screen casting</source>
        <translation>Transmisión de pantalla</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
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
</TS>
