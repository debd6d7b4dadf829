UPDATE "OB_ORCTL" SET "Status Code" = :p1, "Status" = :p2 WHERE "Order #" = :k1 and "Locked?" = :k2
