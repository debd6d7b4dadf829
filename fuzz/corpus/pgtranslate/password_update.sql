UPDATE "AR_CORPS" SET "CorpAcctPassword" = :p1 /* a comment; with :p2 */ WHERE "CorpAcctLogin" = :k1 -- trailing
