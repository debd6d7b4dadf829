SELECT 1 -- ; SELECT 2
, /* ; */ 2 /* unterminated ; SELECT 3