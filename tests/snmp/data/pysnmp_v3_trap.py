#!/usr/bin/python3
# Sends one SNMPv3 authPriv trap with pysnmp, a second SNMP implementation:
#   pysnmp_v3_trap.py PORT USER AUTH-PASSPHRASE PRIV-PROTOCOL PRIV-PASSPHRASE ENGINE-ID-HEX
# PRIV-PROTOCOL names pysnmp's constant (usmAesCfb256Protocol is the "-C" form,
# usmAesBlumenthalCfb256Protocol the other). Authentication is HMAC-SHA-1.
import sys

from pysnmp import hlapi
from pysnmp.hlapi import (ContextData, NotificationType, ObjectIdentity, OctetString, SnmpEngine,
                          UdpTransportTarget, UsmUserData, sendNotification, usmHMACSHAAuthProtocol)
from pysnmp.proto.rfc1902 import OctetString as EngineId

port, user, auth_key, priv_name, priv_key, engine_hex = sys.argv[1:7]
engine = SnmpEngine(snmpEngineID=EngineId(hexValue=engine_hex))
error, status, index, binds = next(
    sendNotification(
        engine,
        UsmUserData(user, auth_key, priv_key, authProtocol=usmHMACSHAAuthProtocol,
                    privProtocol=getattr(hlapi, priv_name)),
        UdpTransportTarget(("127.0.0.1", int(port))),
        ContextData(),
        "trap",
        NotificationType(ObjectIdentity("1.3.6.1.4.1.32473.0.5")).addVarBinds(
            ("1.3.6.1.4.1.32473.1.6", OctetString("v3 " + user))),
    ))
if error:
    print(error, file=sys.stderr)
    sys.exit(1)
