<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The serial component's messages, the only texts of the window that may be
     translated; its captions, items and other messages stay as they are. -->
<TS version="2.1" language="zh_TW">
<context>
    <name>EComPort</name>
    <message><source>Unable to open com port</source><translation>無法開啟序列埠</translation></message>
    <message><source>WriteFile function failed</source><translation>WriteFile 函式失敗</translation></message>
    <message><source>PurgeComm function failed</source><translation>PurgeComm 函式失敗</translation></message>
    <message><source>SetCommState function failed</source><translation>SetCommState 函式失敗</translation></message>
    <message><source>SetCommTimeouts failed</source><translation>SetCommTimeouts 失敗</translation></message>
    <message><source>SetupComm function failed</source><translation>SetupComm 函式失敗</translation></message>
    <message><source>GetCommModemStatus function failed</source><translation>GetCommModemStatus 函式失敗</translation></message>
    <message><source> (win error code: %d)</source><translation> (Windows 錯誤代碼：%d)</translation></message>
</context>
</TS>
