<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>VexoraClientMain</name>
    <message>
        <source>Tavelo</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>Screen casting</source>
        <translation>Screen casting</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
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
</TS>
