<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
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
    <name>ConnectServerHelper</name>
    <message>
        <source>unknow device</source>
        <translation> </translation>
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
</TS>
