// The guide's own script, after the theme's: it keeps the site's colour scheme the one that the
// reader's system asks for until the reader picks one with the header's switch, and shows the note
// of each picture or table whose box scrolls sideways.
(() => {
  // The theme keeps the scheme of the first visit, even once the system has changed its own; a
  // scheme that the reader picked is kept, marked by this key. The page's head has started it in the
  // system's scheme (main.html); this follows the system when it changes while the page is open.
  const chosen = "objectdemos.scheme-chosen";
  const inputs = [...document.querySelectorAll("input[data-md-color-media]")];
  let following = false;
  const follow = () => {
    if (localStorage.getItem(chosen)) return;
    const asked = inputs.find(input => matchMedia(input.getAttribute("data-md-color-media")).matches);
    if (asked && !asked.checked) {
      following = true;
      asked.click();
      following = false;
    }
  };
  for (const input of inputs) {
    input.addEventListener("change", () => {
      if (!following) localStorage.setItem(chosen, "yes");
    });
    matchMedia(input.getAttribute("data-md-color-media")).addEventListener("change", follow);
  }

  // Shows the note after each box of a picture or a table that is narrower than what it holds, which
  // then scrolls sideways; again whenever the box changes its width.
  const mark = box => {
    const note = box.nextElementSibling;
    if (note && note.classList.contains("picture-note")) {
      note.classList.toggle("picture-note--shown", box.scrollWidth > box.clientWidth + 0.5);
    }
  };
  const observer = new ResizeObserver(entries => entries.forEach(entry => mark(entry.target)));
  const watch = box => {
    observer.observe(box);
    for (const image of box.querySelectorAll("img")) image.addEventListener("load", () => mark(box));
  };
  document.querySelectorAll(".picture-box").forEach(watch);
  // The theme puts each table of a page into a box that scrolls, once the page is loaded: the
  // keyboard reaches it, a reader who hears the page is told what it holds, and it gets its note.
  const mendTables = () => {
    for (const box of document.querySelectorAll(".md-typeset__scrollwrap:not([tabindex])")) {
      const heads = [...box.querySelectorAll("thead th")].map(th => th.textContent.trim()).filter(Boolean);
      box.setAttribute("tabindex", "0");
      box.setAttribute("role", "region");
      box.setAttribute("aria-label", heads.length ? `Table: ${heads.join(", ")}` : "Table");
      const note = document.createElement("p");
      note.className = "picture-note";
      note.setAttribute("data-note", "Wider than the screen: scroll the table sideways to see all of it.");
      box.after(note);
      watch(box);
    }
  };
  if (typeof document$ !== "undefined") document$.subscribe(mendTables);
  else mendTables();
})();
