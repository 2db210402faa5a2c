// The guide's own script, after the theme's: it keeps the site's colour scheme the one that the
// reader's system asks for until the reader picks one with the header's switch, and shows the note
// of each picture whose box scrolls sideways.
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

  // Marks each picture whose box is narrower than the picture, so that the style shows the note
  // that says the box scrolls sideways; again whenever the box changes its width.
  const mark = box => {
    box.closest(".picture").classList.toggle("picture--scrolls", box.scrollWidth > box.clientWidth + 0.5);
  };
  const observer = new ResizeObserver(entries => entries.forEach(entry => mark(entry.target)));
  for (const box of document.querySelectorAll(".picture-box")) {
    observer.observe(box);
    for (const image of box.querySelectorAll("img")) image.addEventListener("load", () => mark(box));
  }
})();
