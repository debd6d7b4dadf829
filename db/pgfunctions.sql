-- SQLite's functions that PostgreSQL lacks or names differently, in the schema
-- davu_fn, with SQLite's results for the types the schema uses. The server's
-- SQL translator calls them as davu_fn.name(...). Running this file twice
-- changes nothing. Where a result's type differs from SQLite's, it is chosen
-- so that the result compares with the columns it is used against:
--   date()      returns date (SQLite: text 'YYYY-MM-DD')
--   datetime()  returns timestamp, whole seconds (SQLite: text)
--   glob(), like()  return boolean (SQLite: 0 or 1)
-- Texts given as time values follow SQLite: 'now' (UTC), 'YYYY-MM-DD',
-- 'YYYY-MM-DD HH:MM[:SS[.SSS]]' (or with T), an optional Z or +HH:MM, 'HH:MM[:SS]',
-- a Julian day number; anything else gives NULL, as does an unknown modifier.

-- ifnull(a, b), iif(cond, a, b)
CREATE OR REPLACE FUNCTION davu_fn.ifnull(a anycompatible, b anycompatible) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(a, b) $$;
CREATE OR REPLACE FUNCTION davu_fn.iif(c boolean, a anycompatible, b anycompatible) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN c THEN a ELSE b END $$;
CREATE OR REPLACE FUNCTION davu_fn.iif(c double precision, a anycompatible, b anycompatible) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN c <> 0 THEN a ELSE b END $$;

-- instr(haystack, needle): 1-based position, 0 when absent.
CREATE OR REPLACE FUNCTION davu_fn.instr(s text, part text) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT strpos(s, part)::bigint $$;

-- total(x): the sum as a float, 0.0 over no rows or only NULLs.
CREATE OR REPLACE AGGREGATE davu_fn.total(double precision) (
  SFUNC = float8pl, STYPE = float8, INITCOND = '0', PARALLEL = SAFE);

-- group_concat(x [, separator]): non-NULL values joined, ',' by default;
-- NULL over no values.
CREATE OR REPLACE FUNCTION davu_fn.group_concat_step(state text, v text, sep text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN v IS NULL THEN state WHEN state IS NULL THEN v ELSE state || coalesce(sep, '') || v END $$;
CREATE OR REPLACE FUNCTION davu_fn.group_concat_step(state text, v text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT davu_fn.group_concat_step(state, v, ',') $$;
CREATE OR REPLACE FUNCTION davu_fn.group_concat_step(state text, v anynonarray) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT davu_fn.group_concat_step(state, v::text, ',') $$;
CREATE OR REPLACE AGGREGATE davu_fn.group_concat(text) (SFUNC = davu_fn.group_concat_step, STYPE = text);
CREATE OR REPLACE AGGREGATE davu_fn.group_concat(text, text) (SFUNC = davu_fn.group_concat_step, STYPE = text);
CREATE OR REPLACE AGGREGATE davu_fn.group_concat(anynonarray) (SFUNC = davu_fn.group_concat_step, STYPE = text);

-- substr(s, start [, length]) with SQLite's rules: start counts from 1, a
-- negative start from the end, start 0 is the place before the first
-- character; a negative length takes the characters before start.
CREATE OR REPLACE FUNCTION davu_fn.substr_core(s text, p1 bigint, p2 bigint, has_length boolean) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
  n bigint := char_length(s);
  neg boolean := false;
BEGIN
  IF s IS NULL OR p1 IS NULL OR (has_length AND p2 IS NULL) THEN
    RETURN NULL;
  END IF;
  IF NOT has_length THEN
    p2 := 1000000000;
  ELSIF p2 < 0 THEN
    p2 := -p2;
    neg := true;
  END IF;
  IF p1 < 0 THEN
    p1 := p1 + n;
    IF p1 < 0 THEN
      p2 := greatest(p2 + p1, 0);
      p1 := 0;
    END IF;
  ELSIF p1 > 0 THEN
    p1 := p1 - 1;
  ELSIF p2 > 0 THEN
    p2 := p2 - 1;
  END IF;
  IF neg THEN
    p1 := p1 - p2;
    IF p1 < 0 THEN
      p2 := p2 + p1;
      p1 := 0;
    END IF;
  END IF;
  IF p1 >= n OR p2 <= 0 THEN
    RETURN '';
  END IF;
  RETURN substring(s FROM (p1 + 1)::int FOR least(p2, n)::int);
END $$;
CREATE OR REPLACE FUNCTION davu_fn.substr(s text, start bigint) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT davu_fn.substr_core(s, start, NULL, false) $$;
CREATE OR REPLACE FUNCTION davu_fn.substr(s text, start bigint, len bigint) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT davu_fn.substr_core(s, start, len, true) $$;
CREATE OR REPLACE FUNCTION davu_fn.substring(s text, start bigint) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT davu_fn.substr_core(s, start, NULL, false) $$;
CREATE OR REPLACE FUNCTION davu_fn.substring(s text, start bigint, len bigint) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT davu_fn.substr_core(s, start, len, true) $$;

-- like(pattern, s [, escape]): SQLite's LIKE, case-insensitive for ASCII (the
-- clusters use the C collation, where ILIKE folds ASCII only), no escape
-- character unless one is given.
CREATE OR REPLACE FUNCTION davu_fn.like(pattern text, s text) RETURNS boolean
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT s ILIKE pattern ESCAPE '' $$;
CREATE OR REPLACE FUNCTION davu_fn.like(pattern text, s text, esc text) RETURNS boolean
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT s ILIKE pattern ESCAPE esc $$;

-- glob(pattern, s): SQLite's GLOB, case-sensitive; * ? [...] [^...].
CREATE OR REPLACE FUNCTION davu_fn.glob_regex(pattern text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  result text := '^';
  i int := 1;
  n int := char_length(pattern);
  c text;
  j int;
  cls text;
BEGIN
  WHILE i <= n LOOP
    c := substr(pattern, i, 1);
    IF c = '*' THEN
      result := result || '.*';
    ELSIF c = '?' THEN
      result := result || '.';
    ELSIF c = '[' THEN
      -- A class runs to the next ']' after its first character (which may be
      -- ']' itself, or '^' followed by one). An unclosed class matches nothing.
      j := i + 1;
      IF substr(pattern, j, 1) = '^' THEN j := j + 1; END IF;
      IF substr(pattern, j, 1) = ']' THEN j := j + 1; END IF;
      WHILE j <= n AND substr(pattern, j, 1) <> ']' LOOP j := j + 1; END LOOP;
      IF j > n THEN
        RETURN '^(?!)';
      END IF;
      cls := substr(pattern, i + 1, j - i - 1);
      cls := replace(cls, '\', '\\');
      IF left(cls, 1) = '^' THEN
        result := result || '[^' || replace(substr(cls, 2), '[', '\[') || ']';
      ELSE
        result := result || '[' || replace(cls, '[', '\[') || ']';
      END IF;
      i := j;
    ELSIF c ~ '[.^$|()\[\]{}+\\]' THEN
      result := result || '\' || c;
    ELSE
      result := result || c;
    END IF;
    i := i + 1;
  END LOOP;
  RETURN result || '$';
END $$;
CREATE OR REPLACE FUNCTION davu_fn.glob(pattern text, s text) RETURNS boolean
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT s ~ davu_fn.glob_regex(pattern) $$;

-- typeof(x): SQLite's storage class of the value as this schema stores it.
CREATE OR REPLACE FUNCTION davu_fn.typeof(v anyelement) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE
    WHEN v IS NULL THEN 'null'
    WHEN pg_typeof(v) IN ('smallint'::regtype, 'integer'::regtype, 'bigint'::regtype, 'boolean'::regtype) THEN 'integer'
    WHEN pg_typeof(v) IN ('real'::regtype, 'double precision'::regtype, 'numeric'::regtype) THEN 'real'
    WHEN pg_typeof(v) = 'bytea'::regtype THEN 'blob'
    ELSE 'text' END $$;
-- A bare NULL or a text literal resolves to this one.
CREATE OR REPLACE FUNCTION davu_fn.typeof(v text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN v IS NULL THEN 'null' ELSE 'text' END $$;

-- char(code, ...), unicode(s)
CREATE OR REPLACE FUNCTION davu_fn."char"(VARIADIC codes bigint[]) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT coalesce(string_agg(chr(c::int), '' ORDER BY i), '')
    FROM unnest(codes) WITH ORDINALITY AS u(c, i) WHERE c BETWEEN 1 AND 1114111 AND c NOT BETWEEN 55296 AND 57343 $$;
CREATE OR REPLACE FUNCTION davu_fn.unicode(s text) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT CASE WHEN s = '' THEN NULL ELSE ascii(s)::bigint END $$;

-- A float as SQLite writes a REAL as text: 15 significant digits, at least
-- one decimal ("12.0", "0.1").
CREATE OR REPLACE FUNCTION davu_fn.real_text(x double precision) RETURNS text
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  e int;
  t text;
BEGIN
  IF x = 0 THEN RETURN '0.0'; END IF;
  IF x = 'Infinity'::float8 THEN RETURN 'Inf'; END IF;
  IF x = '-Infinity'::float8 THEN RETURN '-Inf'; END IF;
  IF x <> x THEN RETURN NULL; END IF;
  e := floor(log(abs(x)::numeric));
  IF e >= 15 OR e < -4 THEN
    RETURN x::text;
  END IF;
  t := round(x::numeric, 14 - e)::text;
  IF position('.' IN t) > 0 THEN
    t := rtrim(t, '0');
  END IF;
  IF right(t, 1) = '.' THEN
    t := t || '0';
  ELSIF position('.' IN t) = 0 THEN
    t := t || '.0';
  END IF;
  RETURN t;
END $$;

-- hex(x): upper-case hex of the value's bytes (text as UTF-8, numbers as text).
CREATE OR REPLACE FUNCTION davu_fn.hex(v text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(upper(encode(convert_to(v, 'UTF8'), 'hex')), '') $$;
CREATE OR REPLACE FUNCTION davu_fn.hex(v bytea) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(upper(encode(v, 'hex')), '') $$;
-- Every integer type has its own overload: otherwise PostgreSQL would pick
-- the float one, its preferred numeric type, for an integer argument.
CREATE OR REPLACE FUNCTION davu_fn.hex(v bigint) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT davu_fn.hex(v::text) $$;
CREATE OR REPLACE FUNCTION davu_fn.hex(v integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT davu_fn.hex(v::text) $$;
CREATE OR REPLACE FUNCTION davu_fn.hex(v smallint) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT davu_fn.hex(v::text) $$;
CREATE OR REPLACE FUNCTION davu_fn.hex(v double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT davu_fn.hex(davu_fn.real_text(v)) $$;

-- quote(x): an SQL literal of the value; NULL gives the text NULL.
CREATE OR REPLACE FUNCTION davu_fn.quote(v text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN v IS NULL THEN 'NULL' ELSE '''' || replace(v, '''', '''''') || '''' END $$;
CREATE OR REPLACE FUNCTION davu_fn.quote(v bytea) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN v IS NULL THEN 'NULL' ELSE 'X''' || upper(encode(v, 'hex')) || '''' END $$;
CREATE OR REPLACE FUNCTION davu_fn.quote(v bigint) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(v::text, 'NULL') $$;
CREATE OR REPLACE FUNCTION davu_fn.quote(v integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(v::text, 'NULL') $$;
CREATE OR REPLACE FUNCTION davu_fn.quote(v smallint) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(v::text, 'NULL') $$;
CREATE OR REPLACE FUNCTION davu_fn.quote(v double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(davu_fn.real_text(v), 'NULL') $$;

-- round(x [, digits]): halves away from zero, as SQLite rounds (PostgreSQL
-- rounds a float's halves to even); the result is a float, as in SQLite, and
-- money is rounded on its exact decimal before it becomes one.
CREATE OR REPLACE FUNCTION davu_fn.round(x double precision, digits bigint) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round(x::numeric, least(greatest(digits, 0), 30)::int)::float8 $$;
CREATE OR REPLACE FUNCTION davu_fn.round(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round(x::numeric)::float8 $$;
CREATE OR REPLACE FUNCTION davu_fn.round(x numeric, digits bigint) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round(x, least(greatest(digits, 0), 30)::int)::float8 $$;
CREATE OR REPLACE FUNCTION davu_fn.round(x numeric) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round(x)::float8 $$;

-- max(a, b, ...) and min(a, b, ...) with two or more arguments, SQLite's
-- scalar forms: NULL when any argument is NULL (greatest() and least() skip
-- NULLs). The one-argument forms are the ordinary aggregates.
CREATE OR REPLACE FUNCTION davu_fn.max(VARIADIC v anycompatiblearray) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN array_position(v, NULL) IS NOT NULL THEN NULL ELSE (SELECT max(x) FROM unnest(v) AS u(x)) END $$;
CREATE OR REPLACE FUNCTION davu_fn.min(VARIADIC v anycompatiblearray) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN array_position(v, NULL) IS NOT NULL THEN NULL ELSE (SELECT min(x) FROM unnest(v) AS u(x)) END $$;

-- --- dates and times ---

-- A time value (see the top of this file) as a timestamp in UTC, or NULL.
CREATE OR REPLACE FUNCTION davu_fn.time_value(v text) RETURNS timestamp
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  t text := btrim(v);
  m text[];
  ts timestamp;
  secs numeric;
BEGIN
  IF t IS NULL THEN RETURN NULL; END IF;
  IF lower(t) = 'now' THEN
    RETURN date_trunc('milliseconds', statement_timestamp() AT TIME ZONE 'UTC');
  END IF;
  IF t ~ '^[0-9]+(\.[0-9]*)?$' THEN
    RETURN timestamp '1970-01-01' + (t::numeric - 2440587.5) * 86400 * interval '1 second';
  END IF;
  m := regexp_match(t, '^(\d{4})-(\d{2})-(\d{2})(?:[ Tt](\d{2}):(\d{2})(?::(\d{2}(?:\.\d+)?))?)?\s*([Zz]|[+-]\d{2}:?\d{2})?$');
  IF m IS NULL THEN
    m := regexp_match(t, '^()()()(\d{2}):(\d{2})(?::(\d{2}(?:\.\d+)?))?\s*([Zz]|[+-]\d{2}:?\d{2})?$');
    IF m IS NULL THEN RETURN NULL; END IF;
    m[1] := '2000'; m[2] := '01'; m[3] := '01';
  END IF;
  secs := coalesce(m[6], '0')::numeric;
  IF m[2]::int NOT BETWEEN 1 AND 12 OR m[3]::int NOT BETWEEN 1 AND 31
     OR coalesce(m[4], '0')::int > 24 OR coalesce(m[5], '0')::int > 59 OR secs >= 60 THEN
    RETURN NULL;
  END IF;
  -- SQLite takes days 29 to 31 of any month and runs over into the next.
  ts := make_timestamp(m[1]::int, m[2]::int, 1, 0, 0, 0)
        + (m[3]::int - 1) * interval '1 day'
        + coalesce(m[4], '0')::int * interval '1 hour'
        + coalesce(m[5], '0')::int * interval '1 minute'
        + secs * interval '1 second';
  IF m[7] IS NOT NULL AND upper(m[7]) <> 'Z' THEN
    ts := ts - (left(m[7], 1) || '1')::int
               * (substr(m[7], 2, 2)::int * interval '1 hour' + right(m[7], 2)::int * interval '1 minute');
  END IF;
  RETURN ts;
END $$;

-- SQLite's modifiers: '+N days|hours|minutes|seconds|months|years' (months
-- and years keep the day and run over like SQLite: Jan 31 + 1 month is
-- Mar 2 or 3), 'start of day|month|year', 'weekday N', 'localtime' and 'utc'
-- (between UTC and the session's TimeZone).
CREATE OR REPLACE FUNCTION davu_fn.apply_modifiers(ts timestamp, mods text[]) RETURNS timestamp
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  modifier text;
  p text[];
  n numeric;
  months int;
BEGIN
  IF mods IS NULL THEN RETURN ts; END IF;
  FOREACH modifier IN ARRAY mods LOOP
    IF ts IS NULL OR modifier IS NULL THEN RETURN NULL; END IF;
    modifier := lower(btrim(modifier));
    p := regexp_match(modifier, '^([+-]?(?:\d+(?:\.\d*)?|\.\d+))\s*(day|hour|minute|second|month|year)s?$');
    IF p IS NOT NULL THEN
      n := p[1]::numeric;
      IF p[2] IN ('month', 'year') THEN
        months := trunc(n * CASE p[2] WHEN 'year' THEN 12 ELSE 1 END)::int
                  + extract(year FROM ts)::int * 12 + extract(month FROM ts)::int - 1;
        ts := make_timestamp(months / 12, months % 12 + 1, 1, 0, 0, 0) + (ts - date_trunc('month', ts));
      ELSE
        ts := ts + n * CASE p[2] WHEN 'day' THEN interval '1 day' WHEN 'hour' THEN interval '1 hour'
                                  WHEN 'minute' THEN interval '1 minute' ELSE interval '1 second' END;
      END IF;
    ELSIF modifier IN ('start of day', 'start of month', 'start of year') THEN
      ts := date_trunc(substr(modifier, 10), ts);
    ELSIF modifier ~ '^weekday [0-6]$' THEN
      ts := ts + ((right(modifier, 1)::int - extract(dow FROM ts)::int + 7) % 7) * interval '1 day';
    ELSIF modifier = 'localtime' THEN
      ts := (ts AT TIME ZONE 'UTC') AT TIME ZONE current_setting('TimeZone');
    ELSIF modifier = 'utc' THEN
      ts := (ts AT TIME ZONE current_setting('TimeZone')) AT TIME ZONE 'UTC';
    ELSE
      RETURN NULL;
    END IF;
  END LOOP;
  RETURN ts;
END $$;

CREATE OR REPLACE FUNCTION davu_fn.sqlite_time(v text, mods text[]) RETURNS timestamp
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  IF lower(btrim(mods[1])) = 'unixepoch' THEN
    IF btrim(v) !~ '^[+-]?\d+(\.\d*)?$' THEN RETURN NULL; END IF;
    RETURN davu_fn.apply_modifiers(timestamp '1970-01-01' + btrim(v)::numeric * interval '1 second', mods[2:]);
  END IF;
  RETURN davu_fn.apply_modifiers(davu_fn.time_value(v), mods);
END $$;

CREATE OR REPLACE FUNCTION davu_fn.date(v text, VARIADIC mods text[] DEFAULT '{}') RETURNS date
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT davu_fn.sqlite_time(v, mods)::date $$;
CREATE OR REPLACE FUNCTION davu_fn.date(v timestamp, VARIADIC mods text[] DEFAULT '{}') RETURNS date
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT davu_fn.apply_modifiers(v, mods)::date $$;
CREATE OR REPLACE FUNCTION davu_fn.datetime(v text, VARIADIC mods text[] DEFAULT '{}') RETURNS timestamp
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT date_trunc('second', davu_fn.sqlite_time(v, mods)) $$;
CREATE OR REPLACE FUNCTION davu_fn.datetime(v timestamp, VARIADIC mods text[] DEFAULT '{}') RETURNS timestamp
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT date_trunc('second', davu_fn.apply_modifiers(v, mods)) $$;
CREATE OR REPLACE FUNCTION davu_fn.time(v text, VARIADIC mods text[] DEFAULT '{}') RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT to_char(davu_fn.sqlite_time(v, mods), 'HH24:MI:SS') $$;
CREATE OR REPLACE FUNCTION davu_fn.time(v timestamp, VARIADIC mods text[] DEFAULT '{}') RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT to_char(davu_fn.apply_modifiers(v, mods), 'HH24:MI:SS') $$;
CREATE OR REPLACE FUNCTION davu_fn.julian_of(ts timestamp) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT (extract(epoch FROM ts) / 86400 + 2440587.5)::float8 $$;
CREATE OR REPLACE FUNCTION davu_fn.julianday(v text, VARIADIC mods text[] DEFAULT '{}') RETURNS double precision
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT davu_fn.julian_of(davu_fn.sqlite_time(v, mods)) $$;
CREATE OR REPLACE FUNCTION davu_fn.julianday(v timestamp, VARIADIC mods text[] DEFAULT '{}') RETURNS double precision
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT davu_fn.julian_of(davu_fn.apply_modifiers(v, mods)) $$;

-- to_char follows the session's settings, so the formatting functions are
-- STABLE rather than IMMUTABLE.
-- strftime(format, time value, modifiers...): %d %f %H %j %J %m %M %s %S %w
-- %W %Y %%; any other conversion gives NULL, as in SQLite.
CREATE OR REPLACE FUNCTION davu_fn.format_time(fmt text, ts timestamp) RETURNS text
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  result text := '';
  i int := 1;
  c text;
  yday int;
BEGIN
  IF fmt IS NULL OR ts IS NULL THEN RETURN NULL; END IF;
  WHILE i <= char_length(fmt) LOOP
    c := substr(fmt, i, 1);
    IF c <> '%' THEN
      result := result || c;
    ELSE
      i := i + 1;
      c := substr(fmt, i, 1);
      CASE c
        WHEN 'd' THEN result := result || to_char(ts, 'DD');
        WHEN 'f' THEN result := result || to_char(ts, 'SS.MS');
        WHEN 'H' THEN result := result || to_char(ts, 'HH24');
        WHEN 'j' THEN result := result || to_char(ts, 'DDD');
        WHEN 'J' THEN result := result || davu_fn.real_text(davu_fn.julian_of(ts));
        WHEN 'm' THEN result := result || to_char(ts, 'MM');
        WHEN 'M' THEN result := result || to_char(ts, 'MI');
        WHEN 's' THEN result := result || floor(extract(epoch FROM ts))::bigint::text;
        WHEN 'S' THEN result := result || to_char(ts, 'SS');
        WHEN 'w' THEN result := result || extract(dow FROM ts)::int::text;
        WHEN 'W' THEN
          yday := extract(doy FROM ts)::int - 1;
          result := result || lpad(((yday + 7 - ((extract(dow FROM ts)::int + 6) % 7)) / 7)::text, 2, '0');
        WHEN 'Y' THEN result := result || to_char(ts, 'YYYY');
        WHEN '%' THEN result := result || '%';
        ELSE RETURN NULL;
      END CASE;
    END IF;
    i := i + 1;
  END LOOP;
  RETURN result;
END $$;
CREATE OR REPLACE FUNCTION davu_fn.strftime(fmt text, v text, VARIADIC mods text[] DEFAULT '{}') RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT davu_fn.format_time(fmt, davu_fn.sqlite_time(v, mods)) $$;
CREATE OR REPLACE FUNCTION davu_fn.strftime(fmt text, v timestamp, VARIADIC mods text[] DEFAULT '{}') RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT davu_fn.format_time(fmt, davu_fn.apply_modifiers(v, mods)) $$;

-- --- printf / format ---

-- A value as a number the way SQLite reads text for %d and %f: its leading
-- numeric part, 0 when there is none.
CREATE OR REPLACE FUNCTION davu_fn.leading_number(v text) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT coalesce((regexp_match(v, '^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)'))[1]::numeric, 0) $$;

-- printf(format, arguments as text...): flags - + space 0 and ',', a width
-- and a precision (digits or *), conversions d i f s c q Q x X o %. The
-- translator passes every argument as text (x::text).
CREATE OR REPLACE FUNCTION davu_fn.printf(fmt text, VARIADIC args text[] DEFAULT '{}') RETURNS text
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  result text := '';
  i int := 1;
  n int := char_length(fmt);
  k int := 0;              -- arguments used
  c text;
  flags text;
  width int;
  prec int;
  arg text;
  num numeric;
  piece text;
  sign text;
BEGIN
  IF fmt IS NULL THEN RETURN NULL; END IF;
  WHILE i <= n LOOP
    c := substr(fmt, i, 1);
    IF c <> '%' THEN
      result := result || c;
      i := i + 1;
      CONTINUE;
    END IF;
    i := i + 1;
    flags := '';
    WHILE i <= n AND position(substr(fmt, i, 1) IN '-+ 0#,!') > 0 LOOP
      flags := flags || substr(fmt, i, 1);
      i := i + 1;
    END LOOP;
    width := NULL;
    IF substr(fmt, i, 1) = '*' THEN
      k := k + 1;
      width := davu_fn.leading_number(args[k])::int;
      IF width < 0 THEN flags := flags || '-'; width := -width; END IF;
      i := i + 1;
    ELSE
      WHILE i <= n AND substr(fmt, i, 1) ~ '[0-9]' LOOP
        width := coalesce(width, 0) * 10 + substr(fmt, i, 1)::int;
        i := i + 1;
      END LOOP;
    END IF;
    prec := NULL;
    IF substr(fmt, i, 1) = '.' THEN
      i := i + 1;
      prec := 0;
      IF substr(fmt, i, 1) = '*' THEN
        k := k + 1;
        prec := davu_fn.leading_number(args[k])::int;
        i := i + 1;
      ELSE
        WHILE i <= n AND substr(fmt, i, 1) ~ '[0-9]' LOOP
          prec := prec * 10 + substr(fmt, i, 1)::int;
          i := i + 1;
        END LOOP;
      END IF;
    END IF;
    WHILE substr(fmt, i, 1) = 'l' LOOP i := i + 1; END LOOP;
    c := substr(fmt, i, 1);
    i := i + 1;
    IF c = '%' THEN
      result := result || '%';
      CONTINUE;
    END IF;
    IF c = '' THEN EXIT; END IF;
    k := k + 1;
    arg := args[k];
    sign := '';
    IF c IN ('d', 'i') THEN
      num := trunc(davu_fn.leading_number(arg));
      piece := abs(num)::text;
      IF position(',' IN flags) > 0 THEN
        piece := regexp_replace(piece, '(\d)(?=(\d{3})+$)', '\1,', 'g');
      END IF;
      IF num < 0 THEN sign := '-'; ELSIF position('+' IN flags) > 0 THEN sign := '+'; ELSIF position(' ' IN flags) > 0 THEN sign := ' '; END IF;
    ELSIF c IN ('f', 'F') THEN
      num := round(davu_fn.leading_number(arg), coalesce(prec, 6));
      piece := to_char(abs(num), 'FM9999999999999999999990' || CASE WHEN coalesce(prec, 6) > 0 THEN '.' || repeat('0', coalesce(prec, 6)) ELSE '' END);
      IF num < 0 THEN sign := '-'; ELSIF position('+' IN flags) > 0 THEN sign := '+'; ELSIF position(' ' IN flags) > 0 THEN sign := ' '; END IF;
    ELSIF c IN ('x', 'X', 'o') THEN
      num := trunc(davu_fn.leading_number(arg));
      IF c = 'o' THEN
        piece := '';
        IF num = 0 THEN piece := '0'; END IF;
        WHILE num > 0 LOOP piece := (num % 8)::text || piece; num := trunc(num / 8); END LOOP;
      ELSE
        piece := to_hex(num::bigint);
        IF c = 'X' THEN piece := upper(piece); END IF;
      END IF;
    ELSIF c = 'c' THEN
      piece := left(coalesce(arg, ''), 1);
    ELSIF c = 'q' THEN
      piece := replace(coalesce(arg, ''), '''', '''''');
    ELSIF c = 'Q' THEN
      piece := CASE WHEN arg IS NULL THEN 'NULL' ELSE '''' || replace(arg, '''', '''''') || '''' END;
    ELSIF c = 's' THEN
      piece := coalesce(arg, '');
      IF prec IS NOT NULL THEN piece := left(piece, prec); END IF;
    ELSE
      -- e, g and anything else: the value as text.
      piece := coalesce(arg, '');
    END IF;
    IF width IS NOT NULL AND char_length(sign || piece) < width THEN
      IF position('-' IN flags) > 0 THEN
        piece := sign || piece || repeat(' ', width - char_length(sign || piece));
      ELSIF position('0' IN flags) > 0 AND c IN ('d', 'i', 'f', 'F', 'x', 'X', 'o') THEN
        piece := sign || repeat('0', width - char_length(sign || piece)) || piece;
      ELSE
        piece := repeat(' ', width - char_length(sign || piece)) || sign || piece;
      END IF;
    ELSE
      piece := sign || piece;
    END IF;
    result := result || piece;
  END LOOP;
  RETURN result;
END $$;
CREATE OR REPLACE FUNCTION davu_fn.format(fmt text, VARIADIC args text[] DEFAULT '{}') RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT davu_fn.printf(fmt, VARIADIC args) $$;
