Select *
From AR_CORPS C
Where C.CorpAcctLogin =  :CorpAcct
