<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en_US">
<context>
    <name>VexoraClientMain</name>
    <message>
        <source>Tavelo</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Screen casting</source>
        <translation>Transmissão de tela</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Sair</translation>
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
        <translation>Digite a senha</translation>
    </message>
    <message>
        <source>str_password_erro</source>
        <translation>Senha incorreta!</translation>
    </message>
    <message>
        <source>str_loard...</source>
        <translation>Verificando...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
</TS>
