SELECT T."User Name", T."Type", T."Full Name", T."Rights",
  T."Supervisor?", AllowRemoteAccessFlag, ODUseWHAddressFlag
FROM SY_USERS T
WHERE T."User Name" = :UserName
