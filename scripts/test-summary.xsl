<?xml version="1.0"?>
<!-- One tree's results from the JUnit record CTest writes (its output-junit option), as lines for
     scripts/test.sh: "counts <passed> <failed> <skipped>", then "failed <test>: <why>" and
     "skipped <test>: <why>". A test CTest did not run for another reason than a skip (a failed
     fixture, say) counts as failed. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:variable name="nl" select="'&#10;'"/>
  <xsl:variable name="skips"
    select="//testcase[@status = 'disabled' or (@status = 'notrun' and starts-with(skipped/@message, 'SKIP_'))]"/>
  <xsl:variable name="failures"
    select="//testcase[@status = 'fail' or (@status = 'notrun' and not(starts-with(skipped/@message, 'SKIP_')))]"/>

  <xsl:template match="/">
    <xsl:value-of select="concat('counts ', count(//testcase[@status = 'run']), ' ', count($failures), ' ',
                                 count($skips), $nl)"/>
    <xsl:for-each select="$failures">
      <!-- CTest 3.31 marks every plain failure "Failed", which says nothing more; 3.25 marks none. -->
      <xsl:variable name="why" select="concat(failure/@message[. != 'Failed'], skipped/@message)"/>
      <xsl:value-of select="'failed '"/>
      <xsl:call-template name="name"/>
      <xsl:if test="$why != ''"><xsl:value-of select="concat(': ', $why)"/></xsl:if>
      <xsl:value-of select="$nl"/>
    </xsl:for-each>
    <xsl:for-each select="$skips">
      <xsl:value-of select="'skipped '"/>
      <xsl:call-template name="name"/>
      <xsl:value-of select="': '"/>
      <xsl:call-template name="reason"/>
      <xsl:value-of select="$nl"/>
    </xsl:for-each>
  </xsl:template>

  <!-- The test's name, without the parameter GoogleTest appends ("  # GetParam() = ..."). -->
  <xsl:template name="name">
    <xsl:value-of select="substring-before(concat(@name, '  # '), '  # ')"/>
  </xsl:template>

  <!-- What the test said: GoogleTest's line after "Skipped", a script's "SKIP: ..." line, or else
       CTest's own word. -->
  <xsl:template name="reason">
    <xsl:variable name="out" select="string(system-out)"/>
    <xsl:choose>
      <xsl:when test="contains($out, ': Skipped&#10;')">
        <xsl:value-of select="substring-before(concat(substring-after($out, ': Skipped&#10;'), $nl), $nl)"/>
      </xsl:when>
      <xsl:when test="starts-with($out, 'SKIP: ') or contains($out, '&#10;SKIP: ')">
        <xsl:variable name="from" select="concat($nl, $out)"/>
        <xsl:value-of select="substring-before(concat(substring-after($from, '&#10;SKIP: '), $nl), $nl)"/>
      </xsl:when>
      <xsl:when test="@status = 'disabled'">disabled</xsl:when>
      <xsl:otherwise><xsl:value-of select="skipped/@message"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
