<?xml version="1.0"?>
<!-- The robustness table (markdown) from CTest's JUnit records of the trees a <trees> list names
     (<tree label="plain" record="build/test-results.xml"/>, ...; see scripts/robustness-table.sh).
     A row is every test whose output holds an "observed: <area> | <case> | <what>" line
     (tests/support/runner/observed.h); its verdict in each tree is CTest's, "–" where no such test ran
     there, and "what the program did" is the first tree's that has the case. A test run on classic
     SDL 1.2 (named classic.*) counts under its area marked "(classic SDL 1.2)". -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
  xmlns:exsl="http://exslt.org/common" extension-element-prefixes="exsl">
  <xsl:output method="text"/>
  <xsl:variable name="nl" select="'&#10;'"/>
  <xsl:variable name="trees" select="/trees/tree"/>
  <xsl:key name="case" match="row" use="concat(@area, '&#9;', @case)"/>

  <xsl:variable name="rowList">
    <xsl:for-each select="$trees">
      <xsl:variable name="tree" select="position()"/>
      <xsl:for-each select="document(@record)//testcase[@status = 'run' or @status = 'fail']">
        <xsl:variable name="out" select="concat($nl, string(system-out))"/>
        <xsl:if test="contains($out, '&#10;observed: ')">
          <xsl:variable name="line"
            select="substring-before(concat(substring-after($out, '&#10;observed: '), $nl), $nl)"/>
          <xsl:variable name="rest" select="substring-after($line, ' | ')"/>
          <xsl:variable name="area" select="substring-before($line, ' | ')"/>
          <row tree="{$tree}" case="{substring-before($rest, ' | ')}" seen="{substring-after($rest, ' | ')}">
            <xsl:attribute name="area">
              <xsl:value-of select="$area"/>
              <xsl:if test="starts-with(@name, 'classic.')"> (classic SDL 1.2)</xsl:if>
            </xsl:attribute>
            <xsl:attribute name="verdict">
              <xsl:choose>
                <xsl:when test="@status = 'run'">pass</xsl:when>
                <xsl:otherwise>FAIL</xsl:otherwise>
              </xsl:choose>
            </xsl:attribute>
          </row>
        </xsl:if>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:variable>
  <xsl:variable name="rows" select="exsl:node-set($rowList)/row"/>

  <xsl:template match="/">
    <xsl:text># Robustness: bad input, faults and load

Written from the robustness tests (CTest label `robust`, and `fuzz` and `lint`), each case a test of its
own that prints what it observed, with CTest's verdict, from the JUnit records of a run of `scripts/test.sh`;
`scripts/refresh-robustness.sh` rewrites it from such a run. Every row is a test that fails when the
behaviour changes; a column per build tree, "–" where the case does not run in that tree.

- **plain**: the default build (`build/`). **asan+ubsan**: `-DPADWATCH_SANITIZE=ON` (`build-asan/`),
  AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer over the whole suite; options and the
  leak suppressions of `tests/support/lsan.supp` are built into every executable there.
  **libFuzzer**: a clang tree (`build-fuzz/`) that builds only `tests/unit/fuzz/`'s target and runs it on
  the seeds in `tests/unit/fuzz/corpus/` (`-DPADWATCH_FUZZ_SECONDS=`, default 30).
- Memcheck runs the unchanged program with the virtual-pad preload, suppressions in
  `tests/support/valgrind.supp`; static analysis is `scripts/lint.sh` (checks in `.clang-tidy` and
  `scripts/cppcheck.cfg`).
- Flood and soak run with `VPAD_DELAY_MS=0` (no frame pause, set from outside the program).
- An area marked "(classic SDL 1.2)" holds the same cases run on the classic library
  (`libsdl1.2debian`, CTest label `classic`) instead of sdl12-compat, its own Linux driver reading the evdev pads.
- On SDL3 (Debian unstable: sdl12-compat 1.2.78 on sdl2-compat 2.32.74 on SDL3 3.4.18, the plain tree
  in a fresh root, 3 January 2027) every case does what it does on Debian 13's SDL2 2.32 but two: the
  starts on a dead display, with a bad `XAUTHORITY` and with 8 descriptors end as there, `exit 255,
  Can't init SDL!`, yet their tests fail, since on SDL3 `SDL_Init` itself fails and SDL is never up
  to be shut down (on SDL2 it comes up on a windowless driver and the program quits it); and the
  soak's RSS is 18 736 kB against 16 300 kB, SDL3's own share.

| area | case | what the program did |</xsl:text>
    <xsl:for-each select="$trees">
      <xsl:value-of select="concat(' ', @label, ' |')"/>
    </xsl:for-each>
    <xsl:value-of select="concat($nl, '|---|---|---')"/>
    <xsl:for-each select="$trees">|---</xsl:for-each>
    <xsl:value-of select="concat('|', $nl)"/>
    <xsl:for-each select="$rows[generate-id() = generate-id(key('case', concat(@area, '&#9;', @case))[1])]">
      <xsl:sort select="@area" data-type="text"/>
      <xsl:sort select="@case" data-type="text"/>
      <xsl:variable name="group" select="key('case', concat(@area, '&#9;', @case))"/>
      <!-- The rows are in tree order, so this first one is the first tree's. -->
      <xsl:value-of select="concat('| ', @area, ' | ', @case, ' | ', @seen, ' |')"/>
      <xsl:for-each select="$trees">
        <xsl:variable name="tree" select="position()"/>
        <xsl:variable name="inTree" select="$group[@tree = $tree]"/>
        <xsl:choose>
          <xsl:when test="not($inTree)"> – |</xsl:when>
          <xsl:when test="$inTree[@verdict = 'FAIL']"> FAIL |</xsl:when>
          <xsl:otherwise> pass |</xsl:otherwise>
        </xsl:choose>
      </xsl:for-each>
      <xsl:value-of select="$nl"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
