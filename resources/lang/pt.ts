<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en_US">
<context>
    <name>CircleLoadingProgressBar</name>
    <message>
        <source>str_loading</source>
        <translation>Carregando...</translation>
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
        <translation>Histórico de dispositivos</translation>
    </message>
    <message>
        <source>str_devices_list</source>
        <translation>Lista de dispositivos</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>A entrada não pode ficar vazia!</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>Digite o IP ou o código PIN para conectar</translation>
    </message>
</context>
<context>
    <name>DevieceNotFoundWidget</name>
    <message>
        <source>History</source>
        <translation>Histórico de dispositivos</translation>
    </message>
    <message>
        <source>str_connect_same_net</source>
        <translation>Certifique-se de conectar-se à mesma rede do receptor</translation>
    </message>
    <message>
        <source>Screening guide</source>
        <translation>Guia de transmissão</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>A entrada não pode ficar vazia!</translation>
    </message>
    <message>
        <source>str_input_ip_pincode</source>
        <translation>Digite o IP ou o código PIN para conectar</translation>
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
        <translation>Sobre</translation>
    </message>
    <message>
        <source>Vexora</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Verificar atualizações</translation>
    </message>
    <message>
        <source>policy</source>
        <translation>Política de privacidade</translation>
    </message>
    <message>
        <source>protocol</source>
        <translation>Contrato de serviço</translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. Todos os direitos reservados.</translation>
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
        <translation>Nome</translation>
    </message>
    <message>
        <source>name show server</source>
        <translation>Seu nome será exibido no receptor</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>A entrada não pode estar vazia!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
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
        <translation>Erro! A porta está ocupada. Feche o receptor Tavelo</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>check portting</source>
        <translation>Aguardando a liberação da porta...</translation>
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
        <translation>Pressione um atalho de teclado</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>Nenhum</translation>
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
        <translation>Na primeira execução, o Tavelo precisa instalar o driver; caso contrário, a tela estendida virtual não poderá ser usada.</translation>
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
        <translation>Verificando atualizações...</translation>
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
        <translation>Digite a senha</translation>
    </message>
    <message>
        <source>input %1 password</source>
        <translation>Digite a senha de %1</translation>
    </message>
    <message>
        <source>Input cannot be empty!</source>
        <translation>A entrada não pode estar vazia!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>loading</source>
        <translation>Carregando...</translation>
    </message>
    <message>
        <source>keep_same_network</source>
        <translation>Entrada incorreta ou não conectado à mesma rede</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Digitar novamente</translation>
    </message>
    <message>
        <source>please_retry</source>
        <translation>Digite novamente</translation>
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
        <translation>Recusar</translation>
    </message>
    <message>
        <source>Accpet</source>
        <translation>Aceitar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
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
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>ReconnectingTip01</source>
        <translation>Erro de rede! Reconectando: %1 (Total: %2)</translation>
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
        <translation>Teclas de atalho</translation>
    </message>
    <message>
        <source>start_stop_share</source>
        <translation>Iniciar/parar compartilhamento</translation>
    </message>
    <message>
        <source>ctr+e</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>pause_resume</source>
        <translation>Pausar/retomar compartilhamento</translation>
    </message>
    <message>
        <source>keep_mute</source>
        <translation>Silenciar</translation>
    </message>
    <message>
        <source>toDefault</source>
        <translation>Restaurar padrões</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>Nenhum</translation>
    </message>
</context>
<context>
    <name>DrawControlDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Ferramentas de desenho</translation>
    </message>
</context>
<context>
    <name>HistoryWidget</name>
    <message>
        <source>empty history</source>
        <translation>Nenhum dispositivo encontrado</translation>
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
        <translation>O receptor desativou este recurso!</translation>
    </message>
</context>
<context>
    <name>StartMirror</name>
    <message>
        <source>str_chose_window_hint</source>
        <translation>Selecione uma janela de aplicativo</translation>
    </message>
    <message>
        <source>str_screen_mirror</source>
        <translation>Tela inteira</translation>
    </message>
    <message>
        <source>str_expand_screen</source>
        <translation>Tela estendida</translation>
    </message>
    <message>
        <source>str_return</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>str_mirror_start</source>
        <translation>Compartilhar janela do aplicativo</translation>
    </message>
</context>
<context>
    <name>StartupNotices</name>
    <message>
        <source>No sound server found: casts run without sound.</source>
        <translation>Nenhum servidor de som: as transmissões ficam sem som.</translation>
    </message>
    <message>
        <source>Wayland session: Tavelo sees only the windows of X11 programs, so a cast cannot show your desktop. To cast the screen, log in to an Xorg session.</source>
        <translation>Sessão Wayland: o Tavelo só vê as janelas de programas X11, então a transmissão não pode mostrar sua área de trabalho. Para transmitir a tela, entre em uma sessão Xorg.</translation>
    </message>
</context>
<context>
    <name>UpdateMessageDialog</name>
    <message>
        <source>updateTip</source>
        <translation>Atenção</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>Atualizar</translation>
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
        <translation>Baixando</translation>
    </message>
    <message>
        <source>DownloadError</source>
        <translation>Erro no download!</translation>
    </message>
    <message>
        <source>CheckingFile</source>
        <translation>Verificando o arquivo</translation>
    </message>
    <message>
        <source>CheckingFileFailed</source>
        <translation>Falha na verificação do arquivo!</translation>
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
        <translation>Tela cheia</translation>
    </message>
    <message>
        <source>shortcut</source>
        <translation>Atalho</translation>
    </message>
    <message>
        <source>dirsconnect</source>
        <translation>Desconectar</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>Pronto para compartilhar</translation>
    </message>
    <message>
        <source>share</source>
        <translation>Compartilhar tela</translation>
    </message>
    <message>
        <source>tv_mirror</source>
        <translation>DE Derivo</translation>
    </message>
    <message>
        <source>source</source>
        <translation>Fonte: </translation>
    </message>
    <message>
        <source>str_loading</source>
        <translation>Conectando…</translation>
    </message>
    <message>
        <source>casting</source>
        <translation>Compartilhando</translation>
    </message>
    <message>
        <source>Connectting</source>
        <translation>Conectando...</translation>
    </message>
    <message>
        <source>connect time out!!</source>
        <translation>Tempo de conexão esgotado!</translation>
    </message>
    <message>
        <source>Please stop DE Derivo first!</source>
        <translation>Pare o DE Derivo primeiro!</translation>
    </message>
    <message>
        <source>request cast</source>
        <translation>Solicitação para compartilhar a tela</translation>
    </message>
    <message>
        <source>has stop mirror</source>
        <translation>Pausado</translation>
    </message>
    <message>
        <source>cast result</source>
        <translation>Resultado da solicitação</translation>
    </message>
    <message>
        <source>Request is refused!</source>
        <translation>A solicitação foi recusada!</translation>
    </message>
    <message>
        <source>Request timeout!</source>
        <translation>A solicitação expirou!</translation>
    </message>
    <message>
        <source>invite cast</source>
        <translation>Convite para compartilhar a tela</translation>
    </message>
    <message>
        <source>%1,invite cast</source>
        <translation>%1 está convidando você para compartilhar a tela</translation>
    </message>
    <message>
        <source>request mirror</source>
        <translation>Solicitação de DE Derivo</translation>
    </message>
    <message>
        <source>Waiting for cast permission...</source>
        <translation>Aguardando permissão…</translation>
    </message>
    <message>
        <source>quanxian</source>
        <translation>Permissão</translation>
    </message>
    <message>
        <source>Server has disabled this feature!</source>
        <translation>O receptor desativou este recurso!</translation>
    </message>
    <message>
        <source>share screen</source>
        <translation>Compartilhar tela inteira</translation>
    </message>
    <message>
        <source>share extend</source>
        <translation>Compartilhar tela estendida</translation>
    </message>
    <message>
        <source>share appliction</source>
        <translation>Compartilhar janela do aplicativo</translation>
    </message>
    <message>
        <source>restore</source>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>Screen record of the Receiver is occupied</source>
        <translation>Os recursos de codificação por hardware do receptor estão ocupados. Inicie o DE Derivo novamente!</translation>
    </message>
    <message>
        <source>current network is Ethernet</source>
        <translation>Rede: &lt;Ethernet&gt;</translation>
    </message>
    <message>
        <source>network error</source>
        <translation>Erro de rede! Verifique a conexão de rede</translation>
    </message>
    <message>
        <source>current network %1</source>
        <translation>Rede: %1</translation>
    </message>
    <message>
        <source>The current version is the latest version</source>
        <translation>Esta é a versão mais recente</translation>
    </message>
    <message>
        <source>The current update is network error!</source>
        <translation>Falha ao acessar o servidor! Verifique a rede e tente novamente</translation>
    </message>
    <message>
        <source>Add a shortcut to the desktop for %1</source>
        <translation>Criar um atalho na área de trabalho para %1</translation>
    </message>
    <message>
        <source>create %1 shortcut success</source>
        <translation>O atalho para %1 foi criado na sua área de trabalho.</translation>
    </message>
    <message>
        <source>create shortcut fail</source>
        <translation>Falha ao criar o atalho!</translation>
    </message>
    <message>
        <source>The file cannot be pushed: no network port is free for it.</source>
        <translation>Não é possível enviar o arquivo: nenhuma porta de rede está livre.</translation>
    </message>
    <message>
        <source>openfile</source>
        <translation>Enviar arquivo</translation>
    </message>
    <message>
        <source>Auto Accept</source>
        <translation>Aceitar automaticamente</translation>
    </message>
    <message>
        <source>need Auth</source>
        <translation>Notificar-me</translation>
    </message>
    <message>
        <source>str_virtual_sound</source>
        <translation>Cabo de áudio virtual</translation>
    </message>
    <message>
        <source>str_InviteCast</source>
        <translation>Convites para espelhamento</translation>
    </message>
    <message>
        <source>device_name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>shortCut</source>
        <translation>Teclas de atalho</translation>
    </message>
    <message>
        <source>about</source>
        <translation>Sobre</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>exit</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>GetLog</source>
        <translation>Obter registros</translation>
    </message>
    <message>
        <source>str_help</source>
        <translation>Ajuda</translation>
    </message>
    <message>
        <source>Vexora Client</source>
        <translation>Tavelo</translation>
    </message>
    <message>
        <source>The extended screen needs a spare virtual output (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>A tela estendida precisa de uma saída virtual livre (veja &quot;What it does not do on Linux&quot; no README). A tela inteira é compartilhada.</translation>
    </message>
    <message>
        <source>The extended screen needs the remote-control service VSystemRemoteService (see &quot;What it does not do on Linux&quot; in the README). The whole screen is shared.</source>
        <translation>A tela estendida precisa do serviço de controle remoto VSystemRemoteService (veja &quot;What it does not do on Linux&quot; no README). A tela inteira é compartilhada.</translation>
    </message>
    <message>
        <source>The log folder could not be opened. The logs are in:
%1</source>
        <translation>Não foi possível abrir a pasta de logs. Os logs estão em:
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
        <translation>Carregando...</translation>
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
        <translation>Carregando...</translation>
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
        <translation>Versão: </translation>
    </message>
    <message>
        <source>copy right </source>
        <translation>Copyright © Tavelo. Todos os direitos reservados.</translation>
    </message>
    <message>
        <source>str_company_website</source>
        <translation>Site: </translation>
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
